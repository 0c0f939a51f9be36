# The Debian package: what `cmake --install` puts in place (the program, its
# scripts, desktop entry and icons), with the runtime packages it needs.
# The shared libraries the program links are found by dpkg-shlibdeps; the
# rest are what it loads at run time: libzip, OpenSSL's crypto library and
# Enchant (loaded at their first call), Qt's SVG and image plugins, the spelling
# dictionary, the video decoders and a font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora developers <developers@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal writing and thinking: thoughts made of blocks, workspaces and tasks")
set(CPACK_PACKAGE_DESCRIPTION
    "Thoughts made of blocks, linked to each other and laid out as cards on zoomable workspaces, with tasks, reminders and an activity history. One library, saved to SQLite.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libzip4, libssl3, libenchant-2-2, libqt6svg6, qt6-image-formats-plugins, hunspell-en-us | hunspell-dictionary, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
include(CPack)
