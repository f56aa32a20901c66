#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and runs each
# for a bounded time, starting from its seeds. Fails on any crash, leak, timeout or
# sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-20}
JOBS=${JOBS:-4}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DZANDOLE_FUZZ=ON -DZANDOLE_TESTS=OFF \
    -DZANDOLE_SANITIZE=OFF -DZANDOLE_BENCH=OFF
mapfile -t targets < "$BUILD/fuzz-targets.txt"
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
for target in "${targets[@]}"; do
    corpus="$BUILD/fuzz-corpus/$target"
    artifacts="$BUILD/fuzz-artifacts"
    mkdir -p "$corpus" "$artifacts"
    echo "== fuzz $target for ${SECONDS_EACH}s"
    if ! "$BUILD/fuzz/$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -dict=fuzz/xml.dict -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
        "$corpus" "fuzz/seeds/$target" > "$BUILD/fuzz-$target.log" 2>&1; then
        tail -n 60 "$BUILD/fuzz-$target.log"
        failed+=("$target")
    else
        grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)" "$BUILD/fuzz-$target.log" || true
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: failures in ${failed[*]} (inputs in $BUILD/fuzz-artifacts)"
    exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
