# Installs the build tree into PREFIX and checks that every installed piece is where a Linux
# desktop looks for it; validates the desktop entry when desktop-file-validate is present, and
# the software-centre metadata against the installed tree with appstreamcli.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(entry_file share/applications/org.example.Zanvel.desktop)
set(metainfo_file share/metainfo/org.example.Zanvel.metainfo.xml)
set(paths bin/zanvel bin/zanvel-calc share/zanvel/Zanvel.hlp ${entry_file} ${metainfo_file}
          share/icons/hicolor/scalable/apps/zanvel.svg
          share/bash-completion/completions/zanvel-calc)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND paths share/icons/hicolor/${size}x${size}/apps/zanvel.png)
endforeach()
foreach(page zanvel.1 zanvel-calc.1)
  list(APPEND paths share/man/man1/${page} share/man/ja/man1/${page})
endforeach()
foreach(path ${paths})
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ ${PREFIX}/${entry_file} entry)
foreach(line "Exec=zanvel" "Icon=zanvel" "Categories=Utility;Calculator;" "Name[ja]="
             "StartupWMClass=org.example.Zanvel")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${PREFIX}/${entry_file}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
endif()

# The metainfo on its own, then with the tree it describes (the launchable desktop entry).
find_program(APPSTREAMCLI appstreamcli REQUIRED)
foreach(check "validate;${PREFIX}/${metainfo_file}" "validate-tree;${PREFIX}")
  execute_process(COMMAND ${APPSTREAMCLI} ${check} --no-net
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli ${check}: ${out}")
  endif()
endforeach()
