# Every product source is compiled with include/private/vemo_no_bare_clock.h
# forced in first: the C library's clock and time_t conversions do not
# compile there, the clock is read through include/private/vemo_clock.h
# (README, "The 32-bit target"). The source that implements it is the only
# one without the rule.
set(VEMO_CLOCK_HEADER ${CMAKE_SOURCE_DIR}/include/private/vemo_no_bare_clock.h)
set(VEMO_CLOCK_ALLOWED_SOURCES core/private_clock.cpp)
# One argument (gcc and clang take the joined form): CMake would fold a
# second "-include" of the by-name rule into this one.
set(VEMO_CLOCK_OPTIONS -include${VEMO_CLOCK_HEADER})
foreach(src IN LISTS VEMO_CLOCK_ALLOWED_SOURCES)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/${src} APPEND PROPERTY COMPILE_DEFINITIONS VEMO_CLOCK_ALLOWED)
endforeach()

# Puts the rule on every source of `target`.
function(vemo_clock_rule target)
  target_compile_options(${target} PRIVATE ${VEMO_CLOCK_OPTIONS})
endfunction()
