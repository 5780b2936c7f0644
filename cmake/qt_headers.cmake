# Qt's headers precompiled once a build, for every target that builds with
# Qt GUI: the unity builds leave a target one or two files, each of which
# parsed them again. Measured: the sanitizer build (Clang) in two thirds of
# its time, the Release build (GCC) in about nine tenths.
#
# A compiler takes a precompiled header only where the flags are the same and
# no macro the headers look at is set otherwise, so the headers are QtCore's
# and QtGui's alone (QTest's read a macro that names each test's folder), and
# the tests, optimised less, have a holder of their own.

set(VARCANZA_QT_HEADERS
    <QtCore/QByteArray> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QObject>
    <QtCore/QSize> <QtCore/QString> <QtCore/QStringList> <QtGui/QColor> <QtGui/QImage> <QtGui/QPainter>
    <algorithm> <cmath> <cstdint> <functional> <memory> <optional> <string> <string_view> <vector>)

# An object library whose only use is to hold the precompiled headers, built
# with the flags of the folder it is made in.
function(varcanza_qt_header_holder holder)
    add_library(${holder} OBJECT ${PROJECT_SOURCE_DIR}/cmake/qt_headers.cpp)
    target_link_libraries(${holder} PRIVATE Qt6::Gui varcanza_warnings)
    target_precompile_headers(${holder} PRIVATE ${VARCANZA_QT_HEADERS})
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
endfunction()

# True in `out` when `target` links Qt GUI, itself or through our own
# libraries, and not OpenMP (which changes the language the headers are read in).
function(varcanza_links_qt_gui target out)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if("OpenMP::OpenMP_CXX" IN_LIST libraries)
        set(${out} FALSE PARENT_SCOPE)
        return()
    endif()
    foreach(library IN LISTS libraries interface)
        if(library MATCHES "^Qt6::(Gui|Widgets)$")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(TARGET ${library} AND NOT library MATCHES "::")
            varcanza_links_qt_gui(${library} found)
            if(found)
                set(${out} TRUE PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# Every program and library made in the given folders, or in folders below
# them, that links Qt GUI takes `holder`'s precompiled headers.
function(varcanza_share_qt_headers holder)
    set(folders ${ARGN})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${below})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(target STREQUAL holder OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
                continue()
            endif()
            varcanza_links_qt_gui(${target} gui)
            if(gui)
                target_precompile_headers(${target} REUSE_FROM ${holder})
            endif()
        endforeach()
    endwhile()
endfunction()
