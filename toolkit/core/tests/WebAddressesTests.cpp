/*
 * Tests check the web address table and the lookups built on it against each other. RowsFor picks
 * the table rows that answer an item for a program, counting a row with no program as shared by
 * all programs. The tests then expect WebAddress to return the address of that single row. Tests
 * that look up addresses hold ScalewiseUpdateUrlVariable through a TScopedEnvironment, so an
 * override in the outer environment cannot change what is compared.
 */
#include "ScopedEnvironment.h"
#include "WebAddresses.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

using namespace quarn;
using quarn::testing::TScopedEnvironment;

namespace {

// The per-program checks below cover only these items and programs.
const TWebItem Items[] = {TWebItem::MakerSite, TWebItem::ProductPage, TWebItem::OnlineManual,
                          TWebItem::SupportForum, TWebItem::SupportContact};
const char16_t *const Programs[] = {u"Scalewise", u"Sortlane", u"Pixhaul"};

// The rows that answer `item` for `program`.
std::vector<const TWebAddressRow *> RowsFor(TWebItem item, QStringView program)
{
    std::vector<const TWebAddressRow *> rows;
    for (const TWebAddressRow &row : WebAddressTable()) {
        // A shared row and a program's own row both match, so an item with both would give two
        // rows.
        if (row.Item == item && (row.Program == nullptr || program.compare(QStringView(row.Program)) == 0))
            rows.push_back(&row);
    }
    return rows;
}

} // namespace

TEST(WebAddresses, EveryItemOfEveryProgramHasExactlyOneRowAndItsOwnVariable)
{
    QSet<QString> variables;
    for (const TWebAddressRow &row : WebAddressTable()) {
        const QString variable = QString::fromLatin1(row.Variable);
        // Every variable must look like QUARN_..._URL.
        EXPECT_TRUE(variable.startsWith(QStringLiteral("QUARN_")) && variable.endsWith(QStringLiteral("_URL")))
            << row.Variable;
        // Two rows read from the same variable are reported here.
        EXPECT_FALSE(variables.contains(variable)) << row.Variable << " serves two rows";
        variables.insert(variable);
        if (row.Program != nullptr) {
            // A program's own variable carries its name in upper case, such as SCALEWISE for
            // Scalewise.
            EXPECT_TRUE(variable.contains(QStringView(row.Program).toString().toUpper()))
                << row.Variable << " names its program";
        }
    }
    // QByteArray() leaves the variable unset, so the built addresses are the ones compared.
    TScopedEnvironment noOverride(ScalewiseUpdateUrlVariable, QByteArray());
    for (const char16_t *program : Programs) {
        for (const TWebItem item : Items) {
            const std::vector<const TWebAddressRow *> rows = RowsFor(item, program);
            // ASSERT stops the test before rows[0] is read from an empty result.
            ASSERT_EQ(rows.size(), 1u) << QString::fromUtf16(program).toStdString() << " item " << int(item);
            EXPECT_EQ(WebAddress(item, QString::fromUtf16(program)), QString::fromUtf8(rows[0]->Address));
            // The program's name is matched without regard to letter case.
            EXPECT_EQ(WebAddress(item, QString::fromUtf16(program).toLower()), QString::fromUtf8(rows[0]->Address));
        }
    }
}

TEST(WebAddresses, AnUnknownProgramHasOnlyTheSharedItems)
{
    TScopedEnvironment noOverride(ScalewiseUpdateUrlVariable, QByteArray());
    for (const TWebItem item : Items) {
        // No row names "(none)", so only shared rows come back.
        const std::vector<const TWebAddressRow *> shared = RowsFor(item, u"(none)");
        // An item with no shared row must give an empty address for a program the table does not
        // know.
        const QString expected = shared.empty() ? QString() : QString::fromUtf8(shared[0]->Address);
        EXPECT_EQ(WebAddress(item, QStringLiteral("Paintbox")), expected) << int(item);
        EXPECT_EQ(WebAddress(item, QString()), expected) << int(item);
    }
    EXPECT_EQ(RowsFor(TWebItem::MakerSite, u"(none)").size(), 1u);
    EXPECT_EQ(RowsFor(TWebItem::ProductPage, u"(none)").size(), 0u);
}

TEST(WebAddresses, TheUpdateVariableReplacesOnlyScalewisesProductPage)
{
    const struct {
        const char *Value; // nullptr: unset
        bool Replaces;
    } cases[] = {
        {"http://127.0.0.1:8123/scalewise.html", true},
        {"", true}, // set but empty: no product page, whatever the build set
        {nullptr, false},
    };
    for (const auto &c : cases) {
        // A null value leaves the variable unset. An empty string sets it to empty, and the test
        // expects that to give an empty product page.
        TScopedEnvironment variable(ScalewiseUpdateUrlVariable, c.Value ? QByteArray(c.Value) : QByteArray());
        const QString built = QString::fromUtf8(RowsFor(TWebItem::ProductPage, u"Scalewise")[0]->Address);
        EXPECT_EQ(WebAddress(TWebItem::ProductPage, QStringLiteral("Scalewise")),
                  c.Replaces ? QString::fromLatin1(c.Value) : built)
            << (c.Value ? c.Value : "(unset)");
        // The override follows the case-insensitive name match.
        EXPECT_EQ(WebAddress(TWebItem::ProductPage, QStringLiteral("SCALEWISE")),
                  c.Replaces ? QString::fromLatin1(c.Value) : built);
        for (const char16_t *program : Programs) {
            for (const TWebItem item : Items) {
                // Only this one address may change. [0] relies on the one-row rule checked in the
                // first test.
                if (item == TWebItem::ProductPage && QStringView(program) == u"Scalewise")
                    continue;
                EXPECT_EQ(WebAddress(item, QString::fromUtf16(program)),
                          QString::fromUtf8(RowsFor(item, program)[0]->Address))
                    << QString::fromUtf16(program).toStdString() << " item " << int(item);
            }
        }
    }
}

TEST(WebAddresses, EveryItemHasItsOwnName)
{
    QSet<QString> names;
    for (const TWebItem item : Items) {
        const QString name = WebItemName(item);
        // Each name must begin with "the ", and no two items may share a name.
        EXPECT_TRUE(name.startsWith(QStringLiteral("the "))) << qPrintable(name);
        EXPECT_FALSE(names.contains(name));
        names.insert(name);
    }
}
