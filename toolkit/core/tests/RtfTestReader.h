/*
 * Reads RTF bytes into a TReadRtfDocument of colour table and paragraphs of runs. Read builds a
 * reader and Parse walks the bytes once. Each { pushes a copy of the current TState and each }
 * restores it, so formatting set inside a group ends with that group. Backslashes go through
 * ReadControl, which hands control words to Apply. Body characters go to AddText, which merges
 * them into runs of FParagraph until \par moves that paragraph into the document. Colour-table
 * entries build up in FRed, FGreen and FBlue until a ; calls FinishColor. The first error is kept
 * in Error and stops the parse.
 */
#pragma once

// A small RTF reader for tests: enough of the format to read back what a writer put in a
// document (colour table, \cf, \b, \par, \tab, \uN with its fallback, \'hh, escaped symbols),
// written apart from the writer so that a test does not check the writer against itself.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace quarn::testing {

// One stretch of body text with a single colour and boldness; AddText starts a new run whenever
// either of them changes.
struct TReadRtfRun {
    QString Text;
    QColor Color; // invalid: the reader's default colour
    bool Bold = false;
};

struct TReadRtfParagraph {
    std::vector<TReadRtfRun> Runs; // neighbouring runs of one look are merged

    // Joins the runs' text, so a test can check a paragraph's words however colour or bold split
    // them.
    QString Text() const
    {
        QString text;
        for (const TReadRtfRun &run : Runs)
            text += run.Text;
        return text;
    }
};

struct TReadRtfDocument {
    std::vector<QColor> ColorTable; // entry 0 is the default colour
    std::vector<TReadRtfParagraph> Paragraphs;
    QString Error; // empty when the document was read to its end
};

class TRtfTestReader {
public:
    // Returns the document even when Parse stopped on an error, with whatever was read up to that
    // point, so a caller should check Error first.
    static TReadRtfDocument Read(const QByteArray &rtf)
    {
        TRtfTestReader reader(rtf);
        reader.Parse();
        return reader.FDocument;
    }

private:
    enum class TDestination { Body, FontTable, ColorTable, Skipped };

    struct TState {
        int ColorIndex = 0;
        bool Bold = false;
        int FallbackLength = 1;
        TDestination Destination = TDestination::Body;
    };

    explicit TRtfTestReader(const QByteArray &rtf) : FRtf(rtf) {}

    void Parse()
    {
        // The opening must come first byte for byte, so a leading blank or byte-order mark already
        // fails.
        if (!FRtf.startsWith("{\\rtf1")) {
            FDocument.Error = QStringLiteral("no {\\rtf1 at the start");
            return;
        }
        std::vector<TState> stack;
        TState state;
        int depth = 0;
        // Stops at the first error; no later byte is looked at.
        while (FPosition < FRtf.size() && FDocument.Error.isEmpty()) {
            const char character = FRtf[FPosition];
            if (character == '{') {
                ++FPosition;
                ++depth;
                stack.push_back(state);
            } else if (character == '}') {
                ++FPosition;
                --depth;
                if (stack.empty()) {
                    FDocument.Error = QStringLiteral("unbalanced }");
                    return;
                }
                state = stack.back();
                stack.pop_back();
                // Closing the outermost group ends the parse, and anything after it is ignored.
                if (depth == 0)
                    break;
            } else if (character == '\\') {
                ReadControl(state);
            } else if (character == '\r' || character == '\n') {
                ++FPosition;
            } else {
                ++FPosition;
                // In the colour table a bare ; closes an entry; plain characters in the font table
                // or a skipped group are dropped.
                if (state.Destination == TDestination::ColorTable && character == ';')
                    FinishColor();
                else if (state.Destination == TDestination::Body)
                    AddText(state, QChar::fromLatin1(character));
            }
        }
        if (FDocument.Error.isEmpty() && depth != 0)
            FDocument.Error = QStringLiteral("the document ends inside a group");
        // A last paragraph not closed by \par is reported as an error, not kept.
        if (FDocument.Error.isEmpty() && !FParagraph.Runs.empty())
            FDocument.Error = QStringLiteral("text after the last \\par");
    }

    // Called with FPosition on a backslash. Reads either a control symbol (one non-letter) or a
    // control word with an optional signed number and one delimiting space, and leaves FPosition
    // on the next unread byte.
    void ReadControl(TState &state)
    {
        ++FPosition; // the backslash
        if (FPosition >= FRtf.size()) {
            FDocument.Error = QStringLiteral("a backslash ends the document");
            return;
        }
        const char first = FRtf[FPosition];
        if (!IsLetter(first)) {
            ++FPosition;
            if (first == '\'') {
                bool ok = false;
                // Two hex digits give a code point taken directly as a character; for example \'41
                // adds 'A'. The two bytes are passed over even when they fail to parse.
                const int value = FRtf.mid(FPosition, 2).toInt(&ok, 16);
                FPosition += 2;
                if (!ok)
                    FDocument.Error = QStringLiteral("a bad \\' escape");
                else if (state.Destination == TDestination::Body)
                    AddText(state, QChar(static_cast<char16_t>(value)));
            } else if (first == '*') {
                // \* makes the rest of this group ignorable; the state comes back at the group's
                // }, so only that group is dropped.
                state.Destination = TDestination::Skipped;
            } else if (state.Destination == TDestination::Body) {
                // Other symbols, such as \\, \{ and \}, stand for themselves in the body.
                AddText(state, QChar::fromLatin1(first));
            }
            return;
        }
        QByteArray word;
        while (FPosition < FRtf.size() && IsLetter(FRtf[FPosition]))
            word += FRtf[FPosition++];
        // A lone minus without digits still counts as a number, and toInt then gives 0.
        std::optional<int> number;
        const qsizetype numberStart = FPosition;
        if (FPosition < FRtf.size() && FRtf[FPosition] == '-')
            ++FPosition;
        while (FPosition < FRtf.size() && FRtf[FPosition] >= '0' && FRtf[FPosition] <= '9')
            ++FPosition;
        if (FPosition > numberStart)
            number = FRtf.mid(numberStart, FPosition - numberStart).toInt();
        // One space after a control word is its delimiter and is not text; a second space would be
        // text.
        if (FPosition < FRtf.size() && FRtf[FPosition] == ' ')
            ++FPosition;
        Apply(state, word, number);
    }

    // Unknown words are ignored. Colour components are kept in members across calls until
    // FinishColor closes the entry.
    void Apply(TState &state, const QByteArray &word, std::optional<int> number)
    {
        if (word == "fonttbl") {
            state.Destination = TDestination::FontTable;
        } else if (word == "colortbl") {
            state.Destination = TDestination::ColorTable;
        } else if (word == "red") {
            FRed = number.value_or(0);
        } else if (word == "green") {
            FGreen = number.value_or(0);
        } else if (word == "blue") {
            FBlue = number.value_or(0);
            // Only \blue marks the entry as holding a colour, so an entry with no \blue is read as
            // the default colour.
            FColorHasValue = true;
        } else if (word == "cf") {
            state.ColorIndex = number.value_or(0);
        } else if (word == "b") {
            // \b and \b1 turn bold on; \b0 turns it off.
            state.Bold = number.value_or(1) != 0;
        } else if (word == "plain") {
            state.Bold = false;
            state.ColorIndex = 0;
        } else if (word == "uc") {
            state.FallbackLength = number.value_or(1);
        } else if (word == "u") {
            const int value = number.value_or(0);
            if (state.Destination == TDestination::Body)
                AddText(state, QChar(static_cast<char16_t>(value < 0 ? value + 65536 : value)));
            // The fallback bytes are skipped outside the body too, so they never show as text.
            SkipFallback(state.FallbackLength);
        } else if (word == "tab") {
            if (state.Destination == TDestination::Body)
                AddText(state, QChar(u'\t'));
        } else if (word == "par") {
            if (state.Destination == TDestination::Body) {
                // Stores a copy of the paragraph and starts an empty one; \par inside the font or
                // colour table is ignored.
                FDocument.Paragraphs.push_back(FParagraph);
                FParagraph = {};
            }
        }
    }

    void SkipFallback(int length)
    {
        for (int skipped = 0; skipped < length && FPosition < FRtf.size(); ++skipped) {
            if (FRtf[FPosition] == '\\' || FRtf[FPosition] == '{' || FRtf[FPosition] == '}') {
                FDocument.Error = QStringLiteral("a control word where a fallback character belongs");
                return;
            }
            ++FPosition;
        }
    }

    void FinishColor()
    {
        // For example, the usual empty first entry "{\colortbl;" has no \blue, so entry 0 becomes
        // an invalid QColor, which stands for the default colour.
        FDocument.ColorTable.push_back(FColorHasValue ? QColor(FRed, FGreen, FBlue) : QColor());
        FRed = FGreen = FBlue = 0;
        FColorHasValue = false;
    }

    void AddText(const TState &state, QChar character)
    {
        // A negative \cf wraps to a very large size_t, so it is reported as missing from the
        // table.
        const std::size_t index = static_cast<std::size_t>(state.ColorIndex);
        QColor color;
        // Index 0 leaves the colour invalid, meaning the default. An index past the table records
        // an error but still adds the character. This includes \cf0 when no colour table has been
        // read yet.
        if (index > 0 && index < FDocument.ColorTable.size())
            color = FDocument.ColorTable[index];
        else if (index >= FDocument.ColorTable.size())
            FDocument.Error = QStringLiteral("\\cf%1 is not in the colour table").arg(index);
        // A character joins the last run while its colour and bold match, so neighbouring runs of
        // one look stay merged.
        if (FParagraph.Runs.empty() || FParagraph.Runs.back().Color != color ||
            FParagraph.Runs.back().Bold != state.Bold)
            FParagraph.Runs.push_back({QString(), color, state.Bold});
        FParagraph.Runs.back().Text += character;
    }

    // ASCII letters only, as control words use them; the test does not depend on the locale.
    static bool IsLetter(char character)
    {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    }

    QByteArray FRtf;
    // Index of the next unread byte in FRtf.
    qsizetype FPosition = 0;
    TReadRtfDocument FDocument;
    // The paragraph being filled; it moves into FDocument at each \par in the body.
    TReadRtfParagraph FParagraph;
    // Components of the colour-table entry being read; FinishColor resets them after each ;.
    int FRed = 0;
    int FGreen = 0;
    int FBlue = 0;
    // Set by \blue; decides whether FinishColor stores a colour or an invalid QColor.
    bool FColorHasValue = false;
};

} // namespace quarn::testing
