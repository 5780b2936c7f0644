# The show maker's files in the site: its modules and workers under show/,
# and the packages it loads only when first used (aubio for the beats,
# libheif for HEIC pictures) beside the other encoders. Included by
# web/CMakeLists.txt after the site's own files.
set(show_copies)
foreach(source frames.js music.js pictures.js show.js show_worker.js beat_worker.js timeline.js)
    list(APPEND show_copies ${site}/show/${source})
    add_custom_command(OUTPUT ${site}/show/${source}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/show/${source} ${site}/show/${source}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/show/${source}
        VERBATIM)
endforeach()
foreach(source
        ${VARCANZA_WEB_PACKAGES}/aubiojs/build/aubio.esm.js
        ${VARCANZA_WEB_PACKAGES}/libheif-js/libheif-wasm/libheif-bundle.mjs)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "No ${source}: run 'npm ci' in web/ first (./scripts/web does)")
    endif()
    cmake_path(GET source FILENAME name)
    list(APPEND show_copies ${site}/encoders/${name})
    add_custom_command(OUTPUT ${site}/encoders/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${site}/encoders/${name}
        DEPENDS ${source}
        VERBATIM)
endforeach()
add_custom_target(varcanza_show_site ALL DEPENDS ${show_copies})
