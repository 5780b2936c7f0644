# A QTest program over varcanza-render's export, in process (the export
# library) and as the built tool (VARCANZA_RENDER), with the formats' own
# decoders (decoded_animation.h) to read what it wrote.
function(varcanza_render_test name)
    varcanza_qt_test(${name} ${name}.cpp decoded_animation.h render_tool.h test_sounds.h)
    target_link_libraries(${name} PRIVATE varcanza_render_cli varcanza_webp PkgConfig::GIFLIB PkgConfig::LIBAV)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../lib)
    target_compile_definitions(${name} PRIVATE VARCANZA_RENDER="$<TARGET_FILE:varcanza-render>")
    add_dependencies(${name} varcanza-render)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 COST 200)
endfunction()
