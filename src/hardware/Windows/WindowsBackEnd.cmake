# The WMI back end. Its mapping is portable and built everywhere (its tests
# run on both sides); the COM query provider and the Windows calls only on Windows.
target_sources(velquist_hardware PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BackEndFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformHardwareInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowsApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WmiErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WmiValue.cpp
)
if(WIN32)
  target_sources(velquist_hardware PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ComSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WmiObjectAdapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WmiQueryProvider.cpp
  )
  target_link_libraries(velquist_hardware PUBLIC wbemuuid ole32 oleaut32 pdh)
endif()
