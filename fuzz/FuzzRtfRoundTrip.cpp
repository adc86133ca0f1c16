// Fuzzes the RTF writer: any text, split into paragraphs at line breaks as a log is, with runs
// of any colour and weight, is written as a document that the test reader reads back to the
// same paragraphs, texts, colours and weights. The input is read as UTF-16 code units (two
// bytes each, so broken surrogate pairs and control characters occur too); code units 0xE000
// to 0xE0FF are not text but start a new run, their low byte picking its look: the top bit
// bold, the rest a colour from a small palette or the reader's default colour. The font family
// is the text up to the first line break.

#include "RtfWriter.h"

#include "RtfTestReader.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace quarn;
using quarn::testing::TReadRtfDocument;
using quarn::testing::TReadRtfParagraph;
using quarn::testing::TRtfTestReader;

namespace {

constexpr char16_t FirstLookUnit = 0xE000;
constexpr char16_t LastLookUnit = 0xE0FF;
constexpr unsigned BoldBit = 0x80;

// Index 0 is the reader's default colour (an invalid QColor); two entries share their RGB
// value with another, so that reuse of colour table entries is exercised.
const std::array<QColor, 6> Palette = {QColor(), QColor(255, 0, 0), QColor(0, 128, 0),
                                       QColor(0, 0, 0), QColor(255, 0, 0), QColor(10, 20, 30)};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

TRtfRun RunOfLook(char16_t unit)
{
    const unsigned look = unit - FirstLookUnit;
    return {QString(), Palette[(look & ~BoldBit) % Palette.size()], (look & BoldBit) != 0};
}

// The paragraphs the input stands for: a line break ends a paragraph, a look unit starts a run.
std::vector<TRtfParagraph> Paragraphs(const QString &text)
{
    std::vector<TRtfParagraph> paragraphs(1);
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit == u'\n') {
            paragraphs.emplace_back();
        } else if (unit >= FirstLookUnit && unit <= LastLookUnit) {
            paragraphs.back().push_back(RunOfLook(unit));
        } else {
            if (paragraphs.back().empty())
                paragraphs.back().push_back({});
            paragraphs.back().back().Text += character;
        }
    }
    return paragraphs;
}

// What the reader gives for a paragraph: runs without text vanish and neighbours of one look
// merge.
std::vector<quarn::testing::TReadRtfRun> ExpectedRuns(const TRtfParagraph &paragraph)
{
    std::vector<quarn::testing::TReadRtfRun> runs;
    for (const TRtfRun &run : paragraph) {
        if (run.Text.isEmpty())
            continue;
        if (!runs.empty() && runs.back().Color == run.Color && runs.back().Bold == run.Bold)
            runs.back().Text += run.Text;
        else
            runs.push_back({run.Text, run.Color, run.Bold});
    }
    return runs;
}

void CheckReadBack(const std::vector<TRtfParagraph> &paragraphs, const TReadRtfDocument &read)
{
    Check(read.Error.isEmpty());
    Check(read.Paragraphs.size() == paragraphs.size());
    for (std::size_t index = 0; index < paragraphs.size(); ++index) {
        const std::vector<quarn::testing::TReadRtfRun> expected = ExpectedRuns(paragraphs[index]);
        const TReadRtfParagraph &got = read.Paragraphs[index];
        Check(got.Runs.size() == expected.size());
        for (std::size_t run = 0; run < expected.size(); ++run) {
            Check(got.Runs[run].Text == expected[run].Text);
            Check(got.Runs[run].Color == expected[run].Color);
            Check(got.Runs[run].Bold == expected[run].Bold);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const std::vector<TRtfParagraph> paragraphs = Paragraphs(text);
    const qsizetype firstBreak = text.indexOf(u'\n');
    const TRtfFont font{text.left(firstBreak < 0 ? 32 : std::min<qsizetype>(firstBreak, 32)),
                        int(size % 40) - 4};

    const QByteArray rtf = RtfDocument(paragraphs, font);
    // 7-bit ASCII throughout.
    for (const char byte : rtf)
        Check(static_cast<unsigned char>(byte) < 0x80);
    CheckReadBack(paragraphs, TRtfTestReader::Read(rtf));

    // The escaped text alone reads back as one paragraph of the default look.
    QString plain = text;
    plain.remove(u'\n');
    const QByteArray body = RtfEscapedText(plain);
    const TReadRtfDocument single = TRtfTestReader::Read("{\\rtf1\\uc1{\\colortbl ;}\n" + body + "\\par}");
    Check(single.Error.isEmpty());
    Check(single.Paragraphs.size() == 1);
    Check(single.Paragraphs[0].Text() == plain);
    return 0;
}
