/* The process floor: reads standard input to its end and writes one line.
 * Linked statically, it is the least a one-request process can cost. */
#include <errno.h>
#include <unistd.h>

int main(void) {
  static char buffer[65536];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno != EINTR) return 1;
  }
  static const char line[] = "{\"ok\":true}\n";
  return write(STDOUT_FILENO, line, sizeof line - 1) == (ssize_t)(sizeof line - 1) ? 0 : 1;
}
