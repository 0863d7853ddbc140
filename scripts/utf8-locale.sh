# Sourced by the scripts whose tools read file names in the locale's
# character set (CPack's archive library, Wine): with no locale set, a path
# beyond ASCII, the checkout's own, cannot be opened. A locale that is set
# stays as it is.
[ -n "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ] || export LANG=C.UTF-8
