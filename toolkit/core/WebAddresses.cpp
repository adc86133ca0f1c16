/*
 * Looks up the web address the programs open for an item and a program, and the phrase that names
 * an item in a sentence. Both come from fixed tables searched in order, first match winning.
 * Address rows are filled from build macros, and a row with no program answers for any program
 * name. Before the table is searched, Scalewise's product page can be replaced by an environment
 * variable.
 */
#include "WebAddresses.h"

#include <QtGlobal>

#include <algorithm>
#include <array>

// The build defines each address; one it leaves out is empty.
#ifndef QUARN_MAKER_URL
#define QUARN_MAKER_URL ""
#endif
#ifndef QUARN_SUPPORT_CONTACT_URL
#define QUARN_SUPPORT_CONTACT_URL ""
#endif
#ifndef QUARN_SCALEWISE_PRODUCT_URL
#define QUARN_SCALEWISE_PRODUCT_URL ""
#endif
#ifndef QUARN_SCALEWISE_MANUAL_URL
#define QUARN_SCALEWISE_MANUAL_URL ""
#endif
#ifndef QUARN_SCALEWISE_SUPPORT_URL
#define QUARN_SCALEWISE_SUPPORT_URL ""
#endif
#ifndef QUARN_SORTLANE_PRODUCT_URL
#define QUARN_SORTLANE_PRODUCT_URL ""
#endif
#ifndef QUARN_SORTLANE_MANUAL_URL
#define QUARN_SORTLANE_MANUAL_URL ""
#endif
#ifndef QUARN_SORTLANE_SUPPORT_URL
#define QUARN_SORTLANE_SUPPORT_URL ""
#endif
#ifndef QUARN_PIXHAUL_PRODUCT_URL
#define QUARN_PIXHAUL_PRODUCT_URL ""
#endif
#ifndef QUARN_PIXHAUL_MANUAL_URL
#define QUARN_PIXHAUL_MANUAL_URL ""
#endif
#ifndef QUARN_PIXHAUL_SUPPORT_URL
#define QUARN_PIXHAUL_SUPPORT_URL ""
#endif

// A row naming its variable twice: once expanded to the address, once as its name.
#define QUARN_WEB_ROW(item, program, variable) \
    TWebAddressRow { TWebItem::item, program, variable, #variable }

namespace quarn {

namespace {

// Two shared rows (Program nullptr) and three rows for each of three programs. `#variable` turns
// the macro's name into text, so each row carries both the expanded address and the name of the
// build variable that sets it. A twelfth row needs the size raised to 12, since more initializers
// than the size do not compile.
constexpr std::array<TWebAddressRow, 11> WebAddressRows = {{
    QUARN_WEB_ROW(MakerSite, nullptr, QUARN_MAKER_URL),
    QUARN_WEB_ROW(SupportContact, nullptr, QUARN_SUPPORT_CONTACT_URL),
    QUARN_WEB_ROW(ProductPage, u"Scalewise", QUARN_SCALEWISE_PRODUCT_URL),
    QUARN_WEB_ROW(OnlineManual, u"Scalewise", QUARN_SCALEWISE_MANUAL_URL),
    QUARN_WEB_ROW(SupportForum, u"Scalewise", QUARN_SCALEWISE_SUPPORT_URL),
    QUARN_WEB_ROW(ProductPage, u"Sortlane", QUARN_SORTLANE_PRODUCT_URL),
    QUARN_WEB_ROW(OnlineManual, u"Sortlane", QUARN_SORTLANE_MANUAL_URL),
    QUARN_WEB_ROW(SupportForum, u"Sortlane", QUARN_SORTLANE_SUPPORT_URL),
    QUARN_WEB_ROW(ProductPage, u"Pixhaul", QUARN_PIXHAUL_PRODUCT_URL),
    QUARN_WEB_ROW(OnlineManual, u"Pixhaul", QUARN_PIXHAUL_MANUAL_URL),
    QUARN_WEB_ROW(SupportForum, u"Pixhaul", QUARN_PIXHAUL_SUPPORT_URL),
}};

struct TWebItemName {
    TWebItem Item;
    const char16_t *Name;
};

// One phrase for each of the five TWebItem values.
constexpr std::array<TWebItemName, 5> WebItemNames = {{
    {TWebItem::MakerSite, u"the maker's web site"},
    {TWebItem::ProductPage, u"the program's web page"},
    {TWebItem::OnlineManual, u"the online manual"},
    {TWebItem::SupportForum, u"the support forum"},
    {TWebItem::SupportContact, u"the support contact page"},
}};

// A row with nullptr serves every name, even an empty one. Otherwise the match ignores case, so
// "scalewise" matches the row for "Scalewise".
bool ServesProgram(const TWebAddressRow &row, const QString &program)
{
    return row.Program == nullptr
        || QStringView(row.Program).compare(program, Qt::CaseInsensitive) == 0;
}

} // namespace

std::span<const TWebAddressRow> WebAddressTable()
{
    return WebAddressRows;
}

QString WebAddress(TWebItem item, const QString &program)
{
    // qEnvironmentVariableIsSet is true for a variable set to an empty value, so an empty override
    // still wins over the build's address.
    if (item == TWebItem::ProductPage
        && program.compare(QStringLiteral("Scalewise"), Qt::CaseInsensitive) == 0
        && qEnvironmentVariableIsSet(ScalewiseUpdateUrlVariable))
        return qEnvironmentVariable(ScalewiseUpdateUrlVariable);
    // For example, (OnlineManual, "SORTLANE") passes over the Scalewise rows and stops at the
    // Sortlane manual row. (ProductPage, "Other") finds no row, because product pages have no
    // shared row.
    const auto found = std::find_if(WebAddressRows.begin(), WebAddressRows.end(),
                                    [&](const TWebAddressRow &row) {
                                        return row.Item == item && ServesProgram(row, program);
                                    });
    if (found == WebAddressRows.end())
        return {};
    // Address holds the macro's string literal, read as UTF-8.
    return QString::fromUtf8(found->Address);
}

QString WebItemName(TWebItem item)
{
    const auto found = std::find_if(WebItemNames.begin(), WebItemNames.end(),
                                    [&](const TWebItemName &name) { return name.Item == item; });
    // An item value outside the table gives an empty string.
    return found == WebItemNames.end() ? QString() : QString::fromUtf16(found->Name);
}

} // namespace quarn
