# Turns the BMP screenshots that one part of the ui tests wrote into PNG files and holds them
# against that part's reference pictures, pixel for pixel:
#   cmake -D DIR=... -D REFERENCES=... -D REFERENCE_ROOT=... -D PARTS=... -D CONVERT=...
#         -D COMPARE=... -P convert_screenshots.cmake
#   cmake -D DIR=... -D CLEAN=ON -P convert_screenshots.cmake     (before the part runs)
# DIR holds the part's screenshots, REFERENCES (REFERENCE_ROOT/<part>) its references; PARTS
# names every part, separated by commas. Every reference must meet its screenshot and every screenshot its reference:
# a picture nobody compares proves nothing, so a reference whose screenshot was never taken (a
# case renamed, a screenshot's name changed, a test that ended early), a screenshot without a
# reference, a reference outside the parts' folders and a machine without ImageMagick all fail.
# The fixtures pin the fonts and Debian pins Wine, so the same program draws the same pixels on
# every machine. A change that alters a window's look updates its reference in the same commit:
# run the ui tests (ctest --test-dir build/win64 -L ui), look at the pictures in
# build/win64/tests/ui/screenshots/<part>, and copy those that are right into
# tests/ui/reference/<part>.

cmake_minimum_required(VERSION 3.25)

# Before the part runs (-D CLEAN=ON): an empty folder of its own, so that no screenshot of an
# earlier run counts, made here since the tests make one folder level only.
if(CLEAN)
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR})
  return()
endif()

# ImageMagick itself, not a stand-in of the same name that converts nothing.
foreach(tool IN ITEMS CONVERT COMPARE)
  set(version "")
  if(${tool})
    execute_process(COMMAND ${${tool}} -version OUTPUT_VARIABLE version ERROR_QUIET)
  endif()
  if(NOT version MATCHES "ImageMagick")
    message(FATAL_ERROR "${tool} is '${${tool}}', not ImageMagick's: without it no picture is "
      "compared (install imagemagick: scripts/setup), so the pictures cannot pass")
  endif()
endforeach()

string(REPLACE "," ";" PARTS "${PARTS}")
set(failures "")

# A reference outside the parts' folders belongs to no test and would never be compared.
file(GLOB_RECURSE all_references RELATIVE ${REFERENCE_ROOT} ${REFERENCE_ROOT}/*)
foreach(reference IN LISTS all_references)
  string(REGEX MATCH "^[^/]+/[^/]+$" in_a_part_folder ${reference})
  get_filename_component(part ${reference} DIRECTORY)
  if(NOT in_a_part_folder OR NOT part IN_LIST PARTS)
    message(STATUS "reference ${REFERENCE_ROOT}/${reference} is in no part's folder (${PARTS})")
    list(APPEND failures "${reference} (in no part's folder)")
  endif()
endforeach()

file(GLOB shots ${DIR}/*.bmp)
foreach(bmp IN LISTS shots)
  string(REGEX REPLACE "\\.bmp$" ".png" png ${bmp})
  execute_process(COMMAND ${CONVERT} ${bmp} ${png} RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS ${png})
    message(FATAL_ERROR "${CONVERT} ${bmp} ${png} failed")
  endif()
  file(REMOVE ${bmp})
endforeach()

file(GLOB references RELATIVE ${REFERENCES} ${REFERENCES}/*.png)
file(GLOB pngs RELATIVE ${DIR} ${DIR}/*.png)
list(FILTER pngs EXCLUDE REGEX "\\.diff\\.png$")
foreach(name IN LISTS pngs)
  if(NOT name IN_LIST references)
    message(STATUS "screenshot ${DIR}/${name} has no reference: if it is right, copy it into "
      "${REFERENCES}")
    list(APPEND failures "${name} (no reference)")
  endif()
endforeach()
foreach(name IN LISTS references)
  set(png ${DIR}/${name})
  if(NOT EXISTS ${png})
    message(STATUS "reference ${REFERENCES}/${name} met no screenshot: the test that takes it "
      "did not run to it, or it was renamed")
    list(APPEND failures "${name} (no screenshot)")
    continue()
  endif()
  string(REGEX REPLACE "\\.png$" ".diff.png" diff ${png})
  # compare prints the number of differing pixels and exits 1 when there are any, 2 when the
  # pictures cannot be compared (another size).
  execute_process(COMMAND ${COMPARE} -metric AE ${REFERENCES}/${name} ${png} ${diff}
    RESULT_VARIABLE result ERROR_VARIABLE pixels)
  if(result EQUAL 0)
    file(REMOVE ${diff})
    message(STATUS "screenshot ${png} matches its reference")
  else()
    message(STATUS "screenshot ${png} differs from ${REFERENCES}/${name}: ${pixels} pixels "
      "(see ${diff})")
    list(APPEND failures "${name} (differs)")
  endif()
endforeach()

list(LENGTH references compared)
if(failures)
  list(JOIN failures ", " failures)
  message(FATAL_ERROR "pictures that fail: ${failures}")
endif()
message(STATUS "every reference picture of the part matches its screenshot: ${compared}")
