#pragma once

// Questions answered with Yes or No. Every question passes through one replaceable handler, as
// the message routines do: a message box in the programs, scripted answers in tests, and on the
// command line a printed question answered No, so that nothing waits for a person who is not
// there.

#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace quarn {

enum class QuestionKind { Confirmation, Information };

// Receives the text already expanded (line breaks in place of "CRLF"), never empty; gives true
// for the answer Yes.
using QuestionHandler = std::function<bool(QuestionKind kind, const QString &text)>;

// Installs `handler` and returns the one it replaces. The initial handler is
// PrintQuestionToStandardError.
QuestionHandler SetQuestionHandler(QuestionHandler handler);

// Prints the question to standard error and answers No.
bool PrintQuestionToStandardError(QuestionKind kind, const QString &text);

// Shows the question as a modal box captioned with the application's name, with the icon of its
// kind and the buttons Yes and No, and gives true when the user chose Yes (closing the box is No).
bool ShowQuestionBox(QuestionKind kind, const QString &text);

// Routes the questions to ShowQuestionBox.
void InstallQuestionBoxHandler();

// A confirmation with the answers Yes and No; true only for Yes. Empty text asks nothing and
// gives false.
bool MesajYesNo(const QString &text);

// The same as an information question (information icon instead of the question mark).
bool MesajInfoYesNo(const QString &text);

// Answers the questions asked while it lives from a script instead of showing them, records
// them, and puts the previous handler back at its end. A question beyond the script is
// answered No.
class TQuestionRecorder {
public:
    struct TQuestion {
        QuestionKind Kind;
        QString Text;
    };

    explicit TQuestionRecorder(std::deque<bool> answers = {})
        : FAnswers(std::move(answers)),
          FPrevious(SetQuestionHandler([this](QuestionKind kind, const QString &text) {
              FQuestions.push_back({kind, text});
              if (FAnswers.empty())
                  return false;
              const bool answer = FAnswers.front();
              FAnswers.pop_front();
              return answer;
          }))
    {
    }
    ~TQuestionRecorder() { SetQuestionHandler(FPrevious); }
    TQuestionRecorder(const TQuestionRecorder &) = delete;
    TQuestionRecorder &operator=(const TQuestionRecorder &) = delete;

    // Appends answers to the script.
    void Answer(bool yes) { FAnswers.push_back(yes); }

    const std::vector<TQuestion> &Questions() const { return FQuestions; }
    void Clear() { FQuestions.clear(); }

private:
    std::deque<bool> FAnswers;
    std::vector<TQuestion> FQuestions;
    QuestionHandler FPrevious;
};

} // namespace quarn
