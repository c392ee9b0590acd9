# The folders where root works inside trees that other users may write are
# compiled with include/private/vemo_no_by_name.h forced in first: the C
# library's calls that take a path do not compile there (see the README,
# "Folders that act on descriptors only").
#   shares     share trees and their @eaDir, the index queue and markers in
#              /tmp, USB copy destinations
#   services   the service volumes and /var/services, external volumes
#   scheduler  the task store's working copy in /tmp
#   devices/external, devices/fs   USB and eSATA disks, volume folders and
#              mount points
set(VEMO_BY_NAME_FLOORS shares services scheduler)
set(VEMO_BY_NAME_SUBFOLDERS devices/external devices/fs)
set(VEMO_BY_NAME_HEADER ${CMAKE_SOURCE_DIR}/include/private/vemo_no_by_name.h)

# Sources that may call by name: each rule folder's allow-list source, where
# every such call is a function of its own with its reason beside it.
set(VEMO_BY_NAME_ALLOWED_SOURCES
  services/private_by_name_allowed.cpp)

# Pending conversion to descriptors, by their owners' changes under way;
# each leaves this list when its by-name calls are gone.
set(VEMO_BY_NAME_PENDING
  # the copy engine and the archive bits
  shares/vemo_copy_dir_to_external.cpp
  shares/vemo_copy_directory.cpp
  shares/vemo_copy_file.cpp
  shares/vemo_copy_file_copy_fd.cpp
  shares/vemo_copy_open_and_check_is_regular.cpp
  shares/vemo_copy_replace_fat_reserved_char.cpp
  shares/vemo_copy_unique_name_get.cpp
  shares/private_copy_engine.cpp
  shares/vemo_ea_file_archive_set.cpp
  shares/vemo_backup_clean_file_archive_bit.cpp
  # the task store
  scheduler/private_sched_store.cpp
  scheduler/private_sched_store_read.cpp
  scheduler/private_sched_run.cpp
  scheduler/vemoschedule_get_by_id.cpp
  scheduler/vemoschedule_set_section.cpp
  scheduler/vemoschedule_write_crontab.cpp
  # the card-reader table
  devices/external/usb_is_cardreader.cpp)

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
  foreach(src IN LISTS VEMO_BY_NAME_ALLOWED_SOURCES VEMO_BY_NAME_PENDING)
    if(src MATCHES "^${floor}/")
      set_property(SOURCE ${CMAKE_SOURCE_DIR}/${src} APPEND PROPERTY COMPILE_DEFINITIONS VEMO_BY_NAME_ALLOWED)
    endif()
  endforeach()
endfunction()
