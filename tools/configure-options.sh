# Sourced by the scripts that take the configure's options: answers --help with the caller's `usage`
# and refuses anything but -D and -U options. Call as: takeConfigureOptions NAME "$@"
takeConfigureOptions() {
  local name=$1 argument
  shift
  for argument in "$@"; do
    case $argument in
      --help | -h) usage; exit 0 ;;
      -D?* | -U?*) ;;
      *) echo "$name: unknown option '$argument'" >&2; usage >&2; exit 2 ;;
    esac
  done
}
