/* The waterfall's floor: the least a C program does for the same spectrum.
   Usage: waterfall_floor N THREADS FILE...  Each file's 16-bit I/Q samples
   after the 316-byte header are read in frames of N, windowed with Hann,
   transformed by one N-point FFTW plan (made once) and their power added into
   one row a thread, on THREADS threads that share the frames; nothing drawn. */
#define _FILE_OFFSET_BITS 64
#include <fftw3.h>
#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define BATCH (1 << 20)

static int n;
static fftwf_plan plan;
static float *window;
static char **files;
static int nfiles;
static long long *frames; /* per file */
static long long total;   /* frames of all files */
static int threads;

struct part { int index; double sum; };

static void *run(void *arg) {
    struct part *part = arg;
    long long first = total * part->index / threads, last = total * (part->index + 1) / threads;
    fftwf_complex *in = fftwf_alloc_complex((size_t)n), *out = fftwf_alloc_complex((size_t)n);
    float *row = calloc((size_t)n, sizeof *row);
    unsigned char *bytes = malloc(BATCH);
    long long base = 0;
    for (int f = 0; f < nfiles && base < last; base += frames[f], ++f) {
        long long from = first > base ? first - base : 0, to = last - base < frames[f] ? last - base : frames[f];
        if (from >= to) continue;
        FILE *file = fopen(files[f], "rb");
        fseeko(file, 316 + from * n * 4LL, SEEK_SET);
        long long per = BATCH / (n * 4);
        for (long long k = from; k < to; k += per) {
            long long take = to - k < per ? to - k : per;
            size_t got = fread(bytes, 1, (size_t)(take * n * 4), file);
            for (long long t = 0; t < take && (size_t)((t + 1) * n * 4) <= got; ++t) {
                const unsigned char *p = bytes + t * n * 4;
                for (int i = 0; i < n; ++i) {
                    in[i][0] = (float)(int16_t)(p[4 * i] | p[4 * i + 1] << 8) / 32768.0f * window[i];
                    in[i][1] = (float)(int16_t)(p[4 * i + 2] | p[4 * i + 3] << 8) / 32768.0f * window[i];
                }
                fftwf_execute_dft(plan, in, out);
                for (int i = 0; i < n; ++i) row[i] += out[i][0] * out[i][0] + out[i][1] * out[i][1];
            }
        }
        fclose(file);
    }
    for (int i = 0; i < n; ++i) part->sum += row[i];
    fftwf_free(in);
    fftwf_free(out);
    free(row);
    free(bytes);
    return NULL;
}

int main(int argc, char **argv) {
    if (argc < 4) return 2;
    n = atoi(argv[1]);
    threads = atoi(argv[2]);
    files = argv + 3;
    nfiles = argc - 3;
    frames = calloc((size_t)nfiles, sizeof *frames);
    for (int f = 0; f < nfiles; ++f) {
        FILE *file = fopen(files[f], "rb");
        if (!file) return 1;
        fseeko(file, 0, SEEK_END);
        frames[f] = (ftello(file) - 316) / (n * 4LL);
        total += frames[f];
        fclose(file);
    }
    window = malloc((size_t)n * sizeof *window);
    for (int i = 0; i < n; ++i) window[i] = (float)(0.5 - 0.5 * cos(2 * M_PI * i / n));
    fftwf_complex *a = fftwf_alloc_complex((size_t)n), *b = fftwf_alloc_complex((size_t)n);
    plan = fftwf_plan_dft_1d(n, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
    pthread_t ids[256];
    struct part parts[256];
    double sum = 0;
    for (int t = 0; t < threads && t < 256; ++t) {
        parts[t].index = t;
        parts[t].sum = 0;
        pthread_create(&ids[t], NULL, run, &parts[t]);
    }
    for (int t = 0; t < threads && t < 256; ++t) {
        pthread_join(ids[t], NULL);
        sum += parts[t].sum;
    }
    printf("%g\n", sum);
    return 0;
}
