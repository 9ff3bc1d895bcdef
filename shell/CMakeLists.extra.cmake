# Additions to the shell library kept beside the code that needs them.
foreach(fragment acl/acl.cmake facilities/facilities.cmake)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${fragment})
    include(${CMAKE_CURRENT_SOURCE_DIR}/${fragment})
  endif()
endforeach()
