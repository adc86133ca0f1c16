#include "SortlaneSettings.h"

#include <algorithm>

namespace sortlane {

const quarn::TSettingKey *FindSortlaneSetting(std::string_view section, std::string_view key)
{
    return quarn::FindSettingKey(SortlaneSettingKeys, section, key);
}

QRect DesignedWindowBounds(const QRect &available)
{
    if (available.isNull())
        return DesignedBounds;
    QRect bounds(DesignedBounds.topLeft(), DesignedBounds.size().boundedTo(available.size()));
    // Moved left and up as far as needed to end inside the area, then right and down to start
    // inside it.
    bounds.moveRight(std::min(bounds.right(), available.right()));
    bounds.moveBottom(std::min(bounds.bottom(), available.bottom()));
    bounds.moveLeft(std::max(bounds.left(), available.left()));
    bounds.moveTop(std::max(bounds.top(), available.top()));
    return bounds;
}

} // namespace sortlane
