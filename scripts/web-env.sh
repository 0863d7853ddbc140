# Sourced by the web scripts: what Debian's Emscripten needs of the machine.
# Its compiler loads node modules that Debian installs in /usr/share/nodejs;
# a node that is not Debian's own does not look there.
if ! node -e 'require("acorn")' >/dev/null 2>&1 && [ -d /usr/share/nodejs/acorn ]; then
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
fi
