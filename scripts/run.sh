#!/usr/bin/env bash
# Builds Velquist and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh linux tools
cmake --preset linux >/dev/null
cmake --build --preset linux --target Velquist
exec build/linux/bin/Velquist "$@"
