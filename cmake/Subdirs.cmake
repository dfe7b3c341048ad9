# Adds every direct subfolder that holds a CMakeLists.txt, in name order, so that
# each area owns its own folder without touching the parent. Folders named in
# RADIODESK_SKIP (paths from the source root, e.g. "simulators/radiosim") are
# left out, which lets one area build while another is half-written.
function(radiodesk_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      if(NOT "${here}/${child}" IN_LIST RADIODESK_SKIP)
        add_subdirectory(${child})
      endif()
    endif()
  endforeach()
endfunction()
