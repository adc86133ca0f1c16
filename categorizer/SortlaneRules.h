#pragma once

// Sortlane's rules that need no window: shortcut texts, the category file "data.ini", the
// default category set, category folders, the selection after filing, the preview's info line,
// the file-type entries and the start folder given on the command line.

#include <QSize>
#include <QString>
#include <QStringList>

#include <Qt>

#include <array>
#include <vector>

namespace sortlane {

// A keyboard shortcut: a Qt key code combined with the modifiers Shift, Ctrl and Alt (as
// QKeyCombination::toCombined gives them); 0 means no shortcut.
using TShortCut = int;

// The shortcut a key press stands for. Keypad digits count as the main digits, the keypad's
// Enter as Enter, and modifiers other than Shift, Ctrl and Alt are dropped. A printable symbol
// other than a letter or digit carries no Shift: the symbol already says it. 0 for a key that
// cannot be a shortcut (a modifier key on its own, an unknown key).
TShortCut ShortCutOf(int key, Qt::KeyboardModifiers modifiers);

// The shortcut a key press stands for, given also the key's place on the keyboard (the XKB
// keycode of the Linux desktops; 0 when unknown). A key of the digit row typed with Shift
// arrives as the layout's symbol for it ("!" for Shift+1 on a US layout, "§" for Shift+3 on a
// German one); it stands for Shift and the digit, so "Shift+1" means the same key on every
// layout. Any other press is read as ShortCutOf reads it.
TShortCut ShortCutOfKeyPress(int key, Qt::KeyboardModifiers modifiers, quint32 keyPlace);

// The text of a shortcut: the modifier words in the order "Shift+", "Ctrl+", "Alt+", then the
// key's name; empty for 0.
QString ShortCutToText(TShortCut shortCut);

// Reads a shortcut text: modifier words in any order and letter case ("^" stands for Ctrl), then
// a key name in any letter case. A text that names no key gives 0.
TShortCut TextToShortCut(const QString &text);

// One category as the category file keeps it.
struct TCategoryRecord {
    QString Caption;
    TShortCut ShortCut = 0;
    bool operator==(const TCategoryRecord &) const = default;
};

struct TDefaultCategory {
    const char16_t *Caption;
    const char16_t *ShortCut;
};

// The set made on a first run, in order.
inline constexpr std::array<TDefaultCategory, 6> DefaultCategories = {{
    {u"Personal pics", u"Ctrl+1"},
    {u"My vacation", u"Ctrl+2"},
    {u"Nature", u"Ctrl+3"},
    {u"Animals", u"Ctrl+4"},
    {u"Auto pics", u"Ctrl+P"},
    {u"Recycle Bin", u"Ctrl+K"},
}};

std::vector<TCategoryRecord> DefaultCategorySet();

// File names inside the data folder.
inline constexpr char16_t ProductName[] = u"Sortlane";
inline constexpr char16_t CategoryFileName[] = u"data.ini";
inline constexpr char16_t SettingsFileName[] = u"Sortlane.ini";

// The categories stored in the category file `fileName`, in stored order; none when the file
// does not exist or "TotalCategories" is not above 0.
std::vector<TCategoryRecord> ReadCategoryFile(const QString &fileName);

// Writes the set into the category file, changing only the keys it owns; an empty set writes
// nothing. `formerCount` is the number of categories the file held when it was read: the
// sections of positions from the set's size up to that number held categories deleted since,
// and are removed. Returns an error text, empty on success.
[[nodiscard]] QString WriteCategoryFile(const QString &fileName, const std::vector<TCategoryRecord> &categories,
                                        int formerCount = 0);

// Whether a key press of `shortCut` is typing when a text field has the keyboard focus: a
// shortcut without Ctrl and Alt other than a function key (a letter, a digit, Shift and a
// symbol, an editing key such as Del or Home).
bool ShortCutTypesText(TShortCut shortCut);

// A category name with every character that a file name cannot hold replaced by "_".
QString CleanCategoryName(const QString &name);

// The folder a category files into: the browsed folder (with trail) followed by the category's
// name and a trail; the browsed folder itself for an empty name.
QString CategoryFolder(const QString &currentFolder, const QString &caption);

// The entry selected after filing from position `position` when the list holds `count` entries
// afterwards; -1 leaves the selection as it is.
int NextSelection(int position, int count);

// The preview's info line for a picture of `picture` pixels and the small-picture threshold.
QString SizeInfoText(QSize picture, QSize threshold);

inline constexpr char16_t ThresholdWarning[] =
    u"    THIS IMAGE IS SMALLER THAN THE THRESHOLD DEFINED BY YOU!";

struct TFileTypeEntry {
    const char16_t *Caption;
    const char16_t *Mask;
};

// The entries of the file-type box, the first one being the mask at start.
inline constexpr std::array<TFileTypeEntry, 5> FileTypeEntries = {{
    {u"All images", u"*.JPG;*.JPEG;*.JPE;*.JFIF;*.JP;*.J2K;*JPC;*.JP2;*.BMP;*.GIF;*.PNG"},
    {u"JPEG/JPEG 2000", u"*.JPG;*.JPEG;*.JPE;*.JFIF;*.JP;*.J2K;*JPC;*.JP2"},
    {u"BITMAPS", u"*.bmp"},
    {u"GIFS", u"*.gif"},
    {u"PNGS", u"*.png"},
}};

// Resampler quality of the preview (1 to 7) as the filter position ResizeBitmapToFit takes.
inline constexpr int MinimumQuality = 1;
inline constexpr int MaximumQuality = 7;
int PreviewFilterIndex(int quality);

// What the command line asks to browse at start.
struct TStartTarget {
    QString Folder;  // absolute, without trail; empty when nothing usable was given
    QString Picture; // the file name to select in it; empty for the first picture
};

// The first argument as a folder to browse or as a picture whose folder is browsed with the
// picture selected. Relative paths are taken from the current folder; a path that names
// neither a folder nor a file gives an empty target.
TStartTarget StartTargetFromArguments(const QStringList &arguments);

} // namespace sortlane
