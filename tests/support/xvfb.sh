# Sourced by the scripts that use a private X server.
# start_xvfb FOLDER [SCREEN]: starts Xvfb (its display number and log in FOLDER), waits until it
# takes clients, exports DISPLAY and sets xvfb_pid; where it does not start, says why and
# returns 1.
start_xvfb() {
    local folder=$1 screen=${2:-1024x768x24}
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" \
        2>"$folder/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$folder/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$folder/display" ]; then
        echo "Xvfb did not start: $(cat "$folder/xvfb.log")"
        return 1
    fi
    DISPLAY=:$(cat "$folder/display")
    export DISPLAY
}
