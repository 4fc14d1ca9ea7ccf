#!/usr/bin/env bash
# Whole-process start-up figures of the client against the stand-in server, under Xvfb:
#   time from exec to the splash page's first frame beside that of a bare Qt window showing CJK text
#   (build/bin/bare_window, run in turn with the client), and resident memory once the login page
#   is up; then, signed in through a pre-seeded session, resident memory with the home layout shown and
#   the history loaded (target: at most 80 MB; the web view is never loaded there).
# Run after scripts/build: bench/startup.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${MIREL_IN_SESSION:-}" != "1" ]; then exec scripts/with_session "$0" "$@"; fi
runs=${1:-5}
export QTWEBENGINE_DISABLE_SANDBOX=1
portfile=$(mktemp)
build/bin/standin_server --port 0 --port-file "$portfile" >/dev/null &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$portfile"' EXIT
for _ in $(seq 50); do [ -s "$portfile" ] && break; sleep 0.1; done
export MIREL_API_BASE_URL="http://127.0.0.1:$(cat "$portfile")"
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]; else print "?"}'; }
bare=build/bin/bare_window
client_all=""; bare_all=""
for i in $(seq "$runs"); do
  data=$(mktemp -d)
  log=$(mktemp)
  start=$(date +%s%N)
  XDG_DATA_HOME="$data" build/bin/mirel 2>"$log" &
  pid=$!
  splash_ms=""; rss=""
  for _ in $(seq 1200); do
    if [ -z "$splash_ms" ] && grep -q "\[Splash\] first frame" "$log"; then
      splash_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    fi
    if grep -q "\[Login\] first frame" "$log"; then
      sleep 0.5
      rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
      break
    fi
    # Finely until the splash's frame, then at the pace the memory reading needs.
    if [ -z "$splash_ms" ]; then sleep 0.005; else sleep 0.02; fi
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -rf "$data" "$log"
  bare_ms=""
  if [ -x "$bare" ]; then
    log=$(mktemp)
    start=$(date +%s%N)
    "$bare" 2>"$log" &
    pid=$!
    for _ in $(seq 1200); do
      if grep -q "\[Splash\] first frame" "$log"; then
        bare_ms=$(( ($(date +%s%N) - start) / 1000000 ))
        break
      fi
      sleep 0.005
    done
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    rm -f "$log"
  fi
  client_all="$client_all ${splash_ms:-}"; bare_all="$bare_all ${bare_ms:-}"
  echo "run $i: start to splash frame ${splash_ms:-?} ms, bare Qt window ${bare_ms:-?} ms (upper bounds, 5 ms polling), RSS on login page $(( ${rss:-0} / 1024 )) MB"
done
echo "median: start to splash frame $(echo "$client_all" | median) ms, bare Qt window $(echo "$bare_all" | median) ms"

# The home layout: a session stored on disk (the stand-in's refresh token, which it takes once, so
# every run gets a server of its own), automatic sign-in, the consent already given.
home_limit_mb=80
for i in $(seq "$runs"); do
  homeport=$(mktemp)
  build/bin/standin_server --port 0 --port-file "$homeport" >/dev/null &
  homeserver=$!
  for _ in $(seq 50); do [ -s "$homeport" ] && break; sleep 0.1; done
  data=$(mktemp -d)
  log=$(mktemp)
  # The credential store wins over the file: drop what an earlier run stored there.
  secret-tool clear user auth_token server Mirel 2>/dev/null || true
  mkdir -p "$data/Mirel/Mirel"
  echo '{"token":"","refreshToken":"demo-refresh"}' >"$data/Mirel/Mirel/auth_token.json"
  echo '{"auto_login":true,"privacy_agreed":true}' >"$data/Mirel/Mirel/settings.json"
  MIREL_API_BASE_URL="http://127.0.0.1:$(cat "$homeport")" XDG_DATA_HOME="$data" build/bin/mirel 2>"$log" &
  pid=$!
  rss=""
  for _ in $(seq 500); do
    if grep -q "\[MainLayout\] _loadHistories got" "$log"; then
      sleep 1  # the balance, the unread count and the account tab's refresh land meanwhile
      rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
      break
    fi
    sleep 0.02
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  kill $homeserver 2>/dev/null || true
  wait $homeserver 2>/dev/null || true
  [ -n "$rss" ] || tail -5 "$log" >&2
  mb=$(( ${rss:-0} / 1024 ))
  verdict=$([ -n "$rss" ] && [ "$mb" -le "$home_limit_mb" ] && echo ok || echo OVER)
  echo "run $i: RSS with the home layout and history $mb MB (limit $home_limit_mb MB: $verdict)"
  rm -rf "$data" "$log" "$homeport"
done
