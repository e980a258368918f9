# The data folder and its tax year, found once for the whole build: the one folder
# data/_BIN<year> of the source tree, whose year file (rok.dat, "rok=<year>") says the year.
# Sets SUMARIS_DATA_FOLDER (full path), SUMARIS_DATA_FOLDER_NAME ("_BIN2022") and
# SUMARIS_TAX_YEAR ("2022"); the names of the package and its files are built from the year.
# A new year's data folder thus needs no change of the build.
#   include(DataFolder.cmake) after setting SUMARIS_SOURCE_ROOT (the repository's root).
if(NOT SUMARIS_SOURCE_ROOT)
  message(FATAL_ERROR "DataFolder.cmake: SUMARIS_SOURCE_ROOT is not set")
endif()
get_filename_component(_sumaris_root "${SUMARIS_SOURCE_ROOT}" ABSOLUTE)
file(GLOB _sumaris_data_folders LIST_DIRECTORIES true "${_sumaris_root}/data/_BIN*")
set(_sumaris_found)
foreach(_folder ${_sumaris_data_folders})
  if(IS_DIRECTORY "${_folder}" AND EXISTS "${_folder}/rok.dat")
    list(APPEND _sumaris_found "${_folder}")
  endif()
endforeach()
list(LENGTH _sumaris_found _sumaris_count)
if(NOT _sumaris_count EQUAL 1)
  message(FATAL_ERROR "Expected one data folder data/_BIN<year> with a year file rok.dat, found: "
                      "${_sumaris_found}")
endif()
set(SUMARIS_DATA_FOLDER "${_sumaris_found}")
get_filename_component(SUMARIS_DATA_FOLDER_NAME "${SUMARIS_DATA_FOLDER}" NAME)
file(STRINGS "${SUMARIS_DATA_FOLDER}/rok.dat" _sumaris_year_lines REGEX "^[ \t]*[Rr][Oo][Kk][ \t]*=")
list(LENGTH _sumaris_year_lines _sumaris_count)
if(NOT _sumaris_count EQUAL 1)
  message(FATAL_ERROR "${SUMARIS_DATA_FOLDER}/rok.dat: expected one line \"rok=<year>\"")
endif()
string(REGEX REPLACE "^[^=]*=[ \t]*([0-9]+)[ \t\r]*$" "\\1" SUMARIS_TAX_YEAR "${_sumaris_year_lines}")
if(NOT SUMARIS_TAX_YEAR MATCHES "^20[0-9][0-9]$" OR NOT SUMARIS_DATA_FOLDER_NAME STREQUAL "_BIN${SUMARIS_TAX_YEAR}")
  message(FATAL_ERROR "${SUMARIS_DATA_FOLDER}/rok.dat gives the year \"${SUMARIS_TAX_YEAR}\", "
                      "which does not agree with the folder's name ${SUMARIS_DATA_FOLDER_NAME}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${SUMARIS_DATA_FOLDER}/rok.dat")
