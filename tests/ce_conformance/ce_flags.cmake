# What every compiler pass of the CE conformance build takes: the CE version defines, the CE
# declaration layer in place of any system header, and the header that bans GNU keywords.
# UNDER_CE carries the CE version as smart-device project wizards write it, UNDER_CE=$(CEVER),
# 0x502 for WM6 (Visual Studio's own default defines it bare; the product only asks whether it
# is defined). conformance.cmake holds the README's cl and rc lines to the same values.
set(CE_VERSION_DEFINES -DUNDER_CE=0x502 -D_WIN32_WCE=0x502)
# As cmake/device defines them for the product.
set(CE_PRODUCT_DEFINES -DUNICODE -D_UNICODE -DWIN32_PLATFORM_PSPC)
set(CE_LAYER_DIR ${CMAKE_CURRENT_LIST_DIR}/include)
set(CE_NO_GNU_KEYWORDS ${CMAKE_CURRENT_LIST_DIR}/no_gnu_keywords.h)
