# Fails unless EXE is a console program that imports only Windows' own DLLs,
# so it runs from a folder that holds nothing but itself and captions.txt.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DEXE=tolvaren-scroller.exe -P check-windows-exe.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed")
endif()

# Subsystem 3 is the Windows console: a console window of its own when
# started from the desktop, the calling console when started from one.
if(NOT headers MATCHES "\nSubsystem[ \t]+0+3[ \t]")
  message(FATAL_ERROR "${EXE} is not a console-subsystem program")
endif()

# The DLLs every Windows since 7 has in its system folder.
set(system_dlls kernel32 user32 gdi32 winmm opengl32 glu32 msvcrt advapi32 shell32 ole32)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${EXE}: no imported DLL found in ${OBJDUMP}'s output")
endif()
set(foreign "")
foreach(line IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" name)
  string(REGEX REPLACE "\\.dll$" "" name "${name}")
  if(NOT name IN_LIST system_dlls)
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${EXE} needs DLLs that Windows does not have: ${foreign}")
endif()
