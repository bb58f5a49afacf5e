# The hardening Debian builds its packages with, which lintian looks for in the .deb: fortified
# libc calls (they need the optimiser, so not in Debug), a strong stack protector,
# position-independent executables and relocations made read-only and bound at start-up.
# Sanitizer and fuzzing builds go without: they instrument the same places themselves.
option(KORRIN_HARDEN "Build with Debian's hardening flags" ON)
if(KORRIN_HARDEN AND NOT KORRIN_SANITIZE AND NOT KORRIN_FUZZ)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-protector-strong
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
    add_link_options(-Wl,-z,relro,-z,now)
endif()
