# The view layer: the application object, the pages, the controls and the converters in
# one static library with the QML module "Zandole". The executable is only Program.cpp.
# The embedded browser (validation page, Last.fm sign-in) is QtWebEngine's; its engine
# starts only when a view makes a web view.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Qml Quick QuickControls2 WebEngineQuick Network)

set(ui_dirs app Pages Controls converters)
set(ui_sources)
set(ui_qml)
foreach(dir ${ui_dirs})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND ui_sources ${found})
    file(GLOB_RECURSE found RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qml)
    list(APPEND ui_qml ${found})
endforeach()
# The entry point and the test driver belong to the executables, not to the library.
list(FILTER ui_sources EXCLUDE REGEX "/app/(Program\\.cpp|TestDriver\\.(cpp|h))$")


qt_add_library(ui STATIC)
qt_add_qml_module(ui
    URI Zandole
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Zandole
    QML_FILES ${ui_qml}
    SOURCES ${ui_sources})
target_include_directories(ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
# The generated type registration includes each header by its bare name.
set(ui_header_dirs)
foreach(source ${ui_sources})
    if(source MATCHES "\\.h$")
        get_filename_component(header_dir ${source} DIRECTORY)
        list(APPEND ui_header_dirs ${header_dir})
    endif()
endforeach()
list(REMOVE_DUPLICATES ui_header_dirs)
target_include_directories(ui PRIVATE ${ui_header_dirs})
target_link_libraries(ui PUBLIC playback service platform Qt6::Gui Qt6::Qml Qt6::Quick
                      Qt6::QuickControls2 PRIVATE Qt6::Network)
zandole_warnings(ui)
zandole_warnings(uiplugin)

qt_add_executable(zandole app/Program.cpp)
target_link_libraries(zandole PRIVATE ui uiplugin)
zandole_warnings(zandole)

# The same program with the end-to-end test's driver, which reads the window's items
# and sends Qt's test input. Only the tests and benchmarks run it; the installed
# program has no driver and does not link QtTest.
if(ZANDOLE_TESTS OR ZANDOLE_BENCH)
    qt_add_executable(zandole-driven app/Program.cpp app/TestDriver.cpp app/TestDriver.h)
    target_compile_definitions(zandole-driven PRIVATE ZANDOLE_WITH_TEST_DRIVER)
    target_link_libraries(zandole-driven PRIVATE ui uiplugin Qt6::Network Qt6::Test)
    zandole_warnings(zandole-driven)
endif()

# The window's icon.
qt_add_resources(ui icons
    PREFIX /
    BASE ${CMAKE_CURRENT_SOURCE_DIR}
    FILES Assets/icons/zandole-256.png)
