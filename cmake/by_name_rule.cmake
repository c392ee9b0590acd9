# The folders where root works inside trees that other users may write are
# compiled with include/private/vemo_no_by_name.h forced in first: the C
# library's calls that take a path do not compile there (see docs/architecture.md,
# "Folders that act on descriptors only").
#   shares     share trees and their @eaDir, the index queue and markers in
#              /tmp, USB copy destinations
#   services   the service volumes and /var/services, external volumes
#   scheduler  the task store's working copy in /tmp
#   devices/external, devices/fs   USB and eSATA disks, volume folders and
#              mount points
#   network    /var/services and its links (the users' homes among them)
#   accounts   the account caches and the domain builders' pid files in /tmp
#   spaces     /tmp/space (the action locks, build records, space meta) and
#              the layer status in /tmp
set(VEMO_BY_NAME_FLOORS shares services scheduler network accounts spaces)
set(VEMO_BY_NAME_SUBFOLDERS devices/external devices/fs)
set(VEMO_BY_NAME_HEADER ${CMAKE_SOURCE_DIR}/include/private/vemo_no_by_name.h)

# Sources that may call by name, each with its reason. A rule folder's
# allow-list source keeps every such call in a function of its own with its
# reason beside it.
set(VEMO_BY_NAME_ALLOWED_SOURCES
  # zone files below /usr/share/zoneinfo, root's, reached through their links
  services/private_by_name_allowed.cpp
  # a task's own command, run through the shell as its owner saved it
  scheduler/sched/private_sched_run.cpp
  # /proc, /sys and root's programs and files in /etc and /usr/vemo/etc
  network/private_by_name_allowed.cpp
  accounts/private_by_name_allowed.cpp
  # device nodes, /proc, /sys and the space tools' folders in /dev
  spaces/private_by_name_allowed.cpp)

set(VEMO_BY_NAME_OPTIONS -include ${VEMO_BY_NAME_HEADER})

# Puts the rule on the sources of `target` that lie in the rule's folders
# (`floor` is the folder the target compiles).
function(vemo_by_name_rule target floor)
  if(floor IN_LIST VEMO_BY_NAME_FLOORS)
    target_compile_options(${target} PRIVATE ${VEMO_BY_NAME_OPTIONS})
  endif()
  foreach(sub IN LISTS VEMO_BY_NAME_SUBFOLDERS)
    if(sub MATCHES "^${floor}/")
      file(GLOB_RECURSE sub_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${sub}/*.cpp)
      set_property(SOURCE ${sub_sources} APPEND PROPERTY COMPILE_OPTIONS ${VEMO_BY_NAME_OPTIONS})
    endif()
  endforeach()
  foreach(src IN LISTS VEMO_BY_NAME_ALLOWED_SOURCES)
    if(src MATCHES "^${floor}/")
      set_property(SOURCE ${CMAKE_SOURCE_DIR}/${src} APPEND PROPERTY COMPILE_DEFINITIONS VEMO_BY_NAME_ALLOWED)
    endif()
  endforeach()
endfunction()
