/* The band cut's floor: the least a C program does for the same output.
   Usage: cut_floor RATE SHIFT FIRST SECOND TRANSITION1 CUTOFF2 TRANSITION2 OUT FILE...
   Each file's 16-bit I/Q after the 316-byte header is read in order, mixed
   down by SHIFT Hz (a double-precision rotator), decimated by FIRST and
   SECOND with liquid-dsp's Kaiser designs of the same lengths as the tool's
   (70 dB), and written as 16-bit I/Q to OUT at the end: one core, no header. */
#define _FILE_OFFSET_BITS 64
#include <complex.h>
#include <liquid/liquid.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define FRAMES (1 << 16)

static firdecim_crcf stage(double rate, double cutoff, double transition, unsigned factor) {
    unsigned wanted = estimate_req_filter_len((float)(transition / rate), 70.0f);
    unsigned semi = (wanted + 2 * factor - 1) / (2 * factor);
    unsigned taps = 2 * (semi ? semi : 1) * factor + 1;
    float *h = malloc(taps * sizeof *h);
    liquid_firdes_kaiser(taps, (float)((cutoff + transition / 2) / rate), 70.0f, 0.0f, h);
    double sum = 0;
    for (unsigned i = 0; i < taps; ++i) sum += h[i];
    for (unsigned i = 0; i < taps; ++i) h[i] = (float)(h[i] / sum);
    firdecim_crcf q = firdecim_crcf_create(factor, h, taps);
    free(h);
    return q;
}

int main(int argc, char **argv) {
    if (argc < 10) return 2;
    double rate = atof(argv[1]), shift = atof(argv[2]);
    unsigned first = (unsigned)atoi(argv[3]), second = (unsigned)atoi(argv[4]);
    double between = rate / first;
    firdecim_crcf one = stage(rate, atof(argv[7]) + atof(argv[6]), atof(argv[5]), first);
    firdecim_crcf two = stage(between, atof(argv[6]), atof(argv[7]), second);
    FILE *out = fopen(argv[8], "wb");
    int16_t *raw = malloc(FRAMES * 4);
    float complex *x = malloc(FRAMES * sizeof *x), *y = malloc(FRAMES * sizeof *y), *z = malloc(FRAMES * sizeof *z);
    int16_t *put = malloc(FRAMES * 4);
    double re = 1, im = 0, turn = -2 * M_PI * shift / rate, sre = cos(turn), sim = sin(turn);
    for (int f = 9; f < argc; ++f) {
        FILE *in = fopen(argv[f], "rb");
        fseeko(in, 316, SEEK_SET);
        size_t n;
        while ((n = fread(raw, 4, FRAMES / (first * second) * (first * second), in)) > 0) {
            for (size_t i = 0; i < n; ++i) {
                double a = raw[2 * i] / 32768.0, b = raw[2 * i + 1] / 32768.0;
                x[i] = (float)(a * re - b * im) + I * (float)(a * im + b * re);
                double next = re * sre - im * sim;
                im = re * sim + im * sre;
                re = next;
            }
            double length = sqrt(re * re + im * im);
            re /= length;
            im /= length;
            unsigned m1 = (unsigned)(n / first), m2 = m1 / second;
            firdecim_crcf_execute_block(one, x, m1, y);
            firdecim_crcf_execute_block(two, y, m2, z);
            for (unsigned i = 0; i < m2; ++i) {
                put[2 * i] = (int16_t)lrintf(crealf(z[i]) * 32767.0f);
                put[2 * i + 1] = (int16_t)lrintf(cimagf(z[i]) * 32767.0f);
            }
            fwrite(put, 4, m2, out);
        }
        fclose(in);
    }
    fclose(out);
    firdecim_crcf_destroy(one);
    firdecim_crcf_destroy(two);
    return 0;
}
