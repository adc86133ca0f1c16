#pragma once

// The web addresses the programs open: the maker's site, each product's page, online manual and
// support forum, and the maker's support contact page. They are one table set by the build
// (each address a CMake cache variable, empty unless a packager sets it), so no address is
// written anywhere else in the programs.

#include <QString>

#include <span>

namespace quarn {

enum class TWebItem { MakerSite, ProductPage, OnlineManual, SupportForum, SupportContact };

struct TWebAddressRow {
    TWebItem Item;
    // The program the row serves ("Scalewise", "Sortlane", "Pixhaul"); nullptr serves every
    // program.
    const char16_t *Program;
    // As set by the build; empty when it set none.
    const char *Address;
    // The CMake cache variable that sets the address.
    const char *Variable;
};

// Every row of the table: one per item shared by all programs, one per item and program for
// the rest.
std::span<const TWebAddressRow> WebAddressTable();

// The environment variable that overrides Scalewise's product page (the update check reads its
// version tags from there); set, even empty, it replaces the address the build set.
inline constexpr char ScalewiseUpdateUrlVariable[] = "SCALEWISE_UPDATE_URL";

// The address of `item` for `program` ("Scalewise", "Sortlane", "Pixhaul", matched without
// regard to letter case); empty when the build set none. An unknown program has only the items
// shared by every program.
QString WebAddress(TWebItem item, const QString &program);

// How an item is named in a sentence: "the online manual", "the maker's web site" ...
QString WebItemName(TWebItem item);

} // namespace quarn
