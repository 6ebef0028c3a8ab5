# The files of the Windows zip and installer: the windows_stage target gathers
# them in stage/updater-<version>-win64/ for scripts/package --windows. The
# program, the Qt and MinGW runtime DLLs it loads, and Qt's plugins for the
# Windows platform, its native style and TLS through Schannel; nothing else.
set(UPDATER_WINDOWS_STAGE ${CMAKE_BINARY_DIR}/stage/updater-${PROJECT_VERSION}-win64)

# Qt's DLLs are linked against the MinGW runtime, so it ships as DLLs too.
set(mingw_runtime "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    message(FATAL_ERROR "The MinGW runtime DLL ${dll} was not found")
  endif()
  list(APPEND mingw_runtime ${path})
endforeach()

set(copy ${CMAKE_COMMAND} -E copy)
add_custom_target(windows_stage
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${UPDATER_WINDOWS_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory
          ${UPDATER_WINDOWS_STAGE}/platforms ${UPDATER_WINDOWS_STAGE}/styles ${UPDATER_WINDOWS_STAGE}/tls
  COMMAND ${copy} $<TARGET_FILE:updater> $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui>
          $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Network> ${mingw_runtime} ${UPDATER_WINDOWS_STAGE}
  COMMAND ${copy} $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> ${UPDATER_WINDOWS_STAGE}/platforms
  COMMAND ${copy} $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> ${UPDATER_WINDOWS_STAGE}/styles
  COMMAND ${copy} $<TARGET_FILE:Qt6::QSchannelBackendPlugin> ${UPDATER_WINDOWS_STAGE}/tls
  # The kit's DLLs are stripped already; Debian's runtime DLLs carry their symbols.
  COMMAND ${CMAKE_STRIP} --strip-unneeded ${UPDATER_WINDOWS_STAGE}/updater.exe
          ${UPDATER_WINDOWS_STAGE}/libstdc++-6.dll ${UPDATER_WINDOWS_STAGE}/libgcc_s_seh-1.dll
          ${UPDATER_WINDOWS_STAGE}/libwinpthread-1.dll
  DEPENDS updater
  VERBATIM)
