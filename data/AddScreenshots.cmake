# Script mode: cmake -DSOURCE=in.xml -DTARGET=out.xml -DBASE_URL=https://... -DSHOT=name
#   -DCAPTION="..." -P AddScreenshots.cmake
# Copies a metainfo file and, when BASE_URL is not empty, adds a <screenshots> section whose
# picture is BASE_URL/SHOT.png (the pictures that ./do screenshots makes). Software centres
# fetch the picture from that address, so without a published address the section stays out.
file(READ "${SOURCE}" metainfo)
if(NOT BASE_URL STREQUAL "")
  string(REGEX REPLACE "/+$" "" base "${BASE_URL}")
  set(section "  <screenshots>\n    <screenshot type=\"default\">\n      <caption>${CAPTION}</caption>\n      <image>${base}/${SHOT}.png</image>\n    </screenshot>\n  </screenshots>\n")
  string(FIND "${metainfo}" "  <content_rating" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE} has no <content_rating> to put the screenshots before")
  endif()
  string(SUBSTRING "${metainfo}" 0 ${at} head)
  string(SUBSTRING "${metainfo}" ${at} -1 tail)
  set(metainfo "${head}${section}${tail}")
endif()
file(WRITE "${TARGET}.new" "${metainfo}")
# Only a changed file is replaced, so an unchanged address does not reinstall anything.
file(COPY_FILE "${TARGET}.new" "${TARGET}" ONLY_IF_DIFFERENT)
file(REMOVE "${TARGET}.new")
