/* Stand-in for the EDF reader plug-in. An "EDF" file here is text: "EDF|summary|package|
   DocumentVersion|DocumentAdditionalVersion|DocumentIdentifier"; anything else does not open. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One opened file: up to six |-separated fields, each a strdup'd copy; slots past the last field
   stay NULL from calloc. */
struct doc {
  char* part[6];
};

/* Reads at most 65535 bytes into a static buffer, NUL-terminates them and returns a heap copy the
   caller frees, or NULL if the file does not open. */
static char* slurp(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  static char buf[65536];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = '\0';
  return strdup(buf);
}

intptr_t OpenEDFStream(const char* path) {
  char* text = slurp(path);
  if (!text || strncmp(text, "EDF|", 4) != 0) {
    free(text);
    return 0;
  }
  struct doc* d = calloc(1, sizeof *d);
  char* save = NULL;
  int i = 0;
  /* strtok_r skips empty fields, so "EDF||x" puts x in part[1]. */
  for (char* p = strtok_r(text, "|", &save); p && i < 6; p = strtok_r(NULL, "|", &save)) d->part[i++] = strdup(p);
  free(text);
  return (intptr_t)d;
}

int GetEDFStream(intptr_t h, const char* target, const char* stream) {
  struct doc* d = (struct doc*)h;
  /* summary maps to field 1 and BUSINESS_QX to field 2; a field of "-", an absent field or any
     other stream name writes nothing and returns 0. */
  const char* content = strcmp(stream, "summary") == 0 ? d->part[1] : strcmp(stream, "BUSINESS_QX") == 0 ? d->part[2] : NULL;
  if (!content || strcmp(content, "-") == 0) return 0;
  FILE* f = fopen(target, "wb");
  if (!f) return 0;
  fputs(content, f);
  fclose(f);
  return 1;
}

const char* GetParamByToken(intptr_t h, const char* token) {
  struct doc* d = (struct doc*)h;
  if (strcmp(token, "DocumentVersion") == 0) return d->part[3];
  if (strcmp(token, "DocumentAdditionalVersion") == 0) return d->part[4];
  if (strcmp(token, "DocumentIdentifier") == 0) return d->part[5];
  return "";
}

void CloseEDFStream(intptr_t h) {
  struct doc* d = (struct doc*)h;
  for (int i = 0; i < 6; ++i) free(d->part[i]);
  free(d);
}
