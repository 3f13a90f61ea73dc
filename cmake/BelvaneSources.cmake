# Source collection: every target takes the files of its folders (subfolders
# included), so a new file joins the build without editing CMake. Each
# collected file is recorded; belvane_check_stray_sources() at the end of the
# top level refuses a source that no target took.
set_property(GLOBAL PROPERTY BELVANE_CLAIMED_SOURCES "")

# Collects the sources under `dir`, recursively, leaving out the subfolders
# named after EXCLUDE (another target takes those).
function(belvane_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  foreach(_sub IN LISTS ARG_EXCLUDE)
    list(FILTER _found EXCLUDE REGEX "^${dir}/${_sub}/")
  endforeach()
  list(SORT _found)
  belvane_claim_sources(${_found})
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

function(belvane_claim_sources)
  set_property(GLOBAL APPEND PROPERTY BELVANE_CLAIMED_SOURCES ${ARGN})
endfunction()

# `trees`: the top-level folders whose targets this configuration builds.
function(belvane_check_stray_sources)
  get_property(_claimed GLOBAL PROPERTY BELVANE_CLAIMED_SOURCES)
  set(_stray "")
  foreach(_tree IN LISTS ARGN)
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${_tree}/*.cpp ${PROJECT_SOURCE_DIR}/${_tree}/*.h)
    foreach(_f IN LISTS _all)
      if(NOT _f IN_LIST _claimed)
        list(APPEND _stray ${_f})
      endif()
    endforeach()
  endforeach()
  if(_stray)
    list(JOIN _stray "\n  " _text)
    message(FATAL_ERROR "Sources that no target builds:\n  ${_text}")
  endif()
endfunction()
