/* Stand-in for the decryption plug-in: answers "plain:" followed by the argument reversed, so a
   test sees both that its text arrived and that the answer was copied back. */
#include <string.h>

static char answer[4096];

const char* Decry(const char* text) {
  size_t n = strlen(text);
  if (n > sizeof answer - 7) n = sizeof answer - 7;
  memcpy(answer, "plain:", 6);
  for (size_t i = 0; i < n; ++i) answer[6 + i] = text[n - 1 - i];
  answer[6 + n] = '\0';
  return answer;
}
