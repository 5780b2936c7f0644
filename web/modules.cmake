# The page's modules in the site: its parts beside page.js, the show maker's
# modules and workers under show/, and the packages the show maker loads
# only when first used (aubio for the beats, libheif for HEIC pictures)
# beside the other encoders. Included by web/CMakeLists.txt after the site's
# own files.
set(module_copies)
foreach(source
        page_state.js page_panes.js page_playing.js page_window.js page_gallery.js page_link.js
        page_downloads.js page_show.js page_main.js
        show/frames.js show/music.js show/pictures.js show/show.js show/show_worker.js show/beat_worker.js
        show/words.js show/keep.js)
    list(APPEND module_copies ${site}/${source})
    add_custom_command(OUTPUT ${site}/${source}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${site}/${source}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
        VERBATIM)
endforeach()
foreach(source
        ${VARCANZA_WEB_PACKAGES}/aubiojs/build/aubio.esm.js
        ${VARCANZA_WEB_PACKAGES}/libheif-js/libheif-wasm/libheif-bundle.mjs)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "No ${source}: run 'npm ci' in web/ first (./scripts/web does)")
    endif()
    cmake_path(GET source FILENAME name)
    list(APPEND module_copies ${site}/encoders/${name})
    add_custom_command(OUTPUT ${site}/encoders/${name}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${site}/encoders/${name}
        DEPENDS ${source}
        VERBATIM)
endforeach()
add_custom_target(varcanza_site_modules ALL DEPENDS ${module_copies})
