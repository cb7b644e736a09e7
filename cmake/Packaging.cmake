# The Debian package: `cpack -G DEB` in the build folder makes
# pulsim_<version>_amd64.deb from the built tree (stripped).
#
# An installed copy finds its shipped files in <prefix>/share/pulsim and keeps
# the machine's data in /var/lib/pulsim, which its postinst makes; the package
# ships nothing into that folder, so an upgrade never touches the data.

include(GNUInstallDirs)

# The date of the release named by the project's version; both go into the
# AppStream metadata and the package's changelog.
set(PULSIM_RELEASE_DATE 2026-12-12)
# The project has no domain of its own yet: the contact address and the
# AppStream identifier use the reserved domain pulsim.example until it has.
set(PULSIM_APPSTREAM_ID example.pulsim.Pulsim)
set(PULSIM_CONTACT "Equipe Pulsim <equipe@pulsim.example>")

set(_pkg ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/resources/pulsim.metainfo.xml.in
               ${_pkg}/${PULSIM_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${_pkg}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/pulsim.1 ${_pkg}/pulsim.1 @ONLY)

# Debian wants the changelog and the manual page compressed, reproducibly.
find_program(PULSIM_GZIP gzip REQUIRED)
foreach(_doc changelog pulsim.1)
    add_custom_command(OUTPUT ${_pkg}/${_doc}.gz
        COMMAND ${PULSIM_GZIP} -9 -n -c ${_pkg}/${_doc} > ${_pkg}/${_doc}.gz
        DEPENDS ${_pkg}/${_doc}
        VERBATIM)
endforeach()
add_custom_target(pulsim_package_docs ALL DEPENDS ${_pkg}/changelog.gz ${_pkg}/pulsim.1.gz)

install(TARGETS pulsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/Dados/Config.cds resources/Dados/Tarifas.cds
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pulsim/Dados)
install(FILES resources/Ajuda/Pulsim.html DESTINATION ${CMAKE_INSTALL_DATADIR}/pulsim/Ajuda)
install(FILES resources/pulsim.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/${PULSIM_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/icons/pulsim.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size 16 22 24 32 48 64 128 256)
    install(FILES resources/icons/hicolor/${_size}x${_size}/apps/pulsim.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${_pkg}/pulsim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pkg}/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pulsim)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME pulsim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pulsim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PULSIM_CONTACT}")
set(CPACK_PACKAGE_VENDOR "Equipe Pulsim")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "controle de gastos telefônicos com Internet discada")
set(CPACK_PACKAGE_DESCRIPTION
    "O Pulsim fica na área de notificação e observa o modem: cada conexão\n"
    "discada vira um registro de acesso com o usuário, a duração, os pulsos\n"
    "cobrados, o custo e a economia do horário de tarifa reduzida. Lista os\n"
    "acessos por mês, imprime o relatório, acerta o relógio, baixa a tabela\n"
    "de tarifas e controla quem pode se conectar.\n"
    "\n"
    "As contas a acompanhar entram no grupo pulsim, que grava o registro\n"
    "comum em /var/lib/pulsim.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries linked cannot tell: Qt's platform plugins (the window
# system), its SVG icon and image plugins, its Portuguese texts, and addgroup
# for the postinst.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
