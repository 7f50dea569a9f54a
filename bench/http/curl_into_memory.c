/* The benchmark's fair anchor: libcurl fetching one URL into a single
 * growing memory buffer (as our client holds the whole body in memory), then
 * writing it to a file.
 *
 *   curl_into_memory URL OUTFILE
 */
#include <curl/curl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct buffer {
  char *data;
  size_t size;
  size_t capacity;
};

static size_t collect(char *bytes, size_t size, size_t count, void *user) {
  struct buffer *buffer = user;
  size_t n = size * count;
  if (buffer->size + n > buffer->capacity) {
    size_t capacity = buffer->capacity ? buffer->capacity * 2 : 16384;
    while (capacity < buffer->size + n) capacity *= 2;
    char *grown = realloc(buffer->data, capacity);
    if (!grown) return 0;
    buffer->data = grown;
    buffer->capacity = capacity;
  }
  memcpy(buffer->data + buffer->size, bytes, n);
  buffer->size += n;
  return n;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: curl_into_memory URL OUTFILE\n");
    return 2;
  }
  struct buffer buffer = {0};
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL *curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, argv[1]);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
  CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  curl_global_cleanup();
  if (result != CURLE_OK) {
    fprintf(stderr, "%s\n", curl_easy_strerror(result));
    return 1;
  }
  FILE *out = fopen(argv[2], "wb");
  if (!out || fwrite(buffer.data, 1, buffer.size, out) != buffer.size || fclose(out) != 0) return 1;
  free(buffer.data);
  return 0;
}
