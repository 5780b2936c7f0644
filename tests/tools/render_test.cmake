# A QTest program over varcanza-render's commands, in process (the commands'
# libraries) and as the built tool (VARCANZA_RENDER), with the formats' own
# decoders (decoded_animation.h) to read what it wrote. Each test function is
# a test of its own, so that they run side by side (under the sanitizers too).
function(varcanza_render_test name)
    qt_add_executable(${name} ${name}.cpp decoded_animation.h render_tool.h test_sounds.h)
    target_link_libraries(${name} PRIVATE Qt6::Test varcanza_render_cli varcanza_webp PkgConfig::GIFLIB PkgConfig::LIBAV
                          varcanza_warnings)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../lib)
    target_compile_definitions(${name} PRIVATE VARCANZA_RENDER="$<TARGET_FILE:varcanza-render>")
    add_dependencies(${name} varcanza-render)
    varcanza_qt_test_functions(${name} "${name}." TIMEOUT 300 COST 200)
endfunction()
