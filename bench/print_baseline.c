/* What a bare C program does to print a CP866 text as a booklet with the
   default modes, the yardstick of the whole-process benchmark: read the
   text in 64 KiB blocks, cut it into pages of 53 lines (tabs every 8 columns,
   lines cut to 100 characters, a form feed ends its page, Ctrl-Z ends the
   text), keep the pages in memory, impose them in saddle-stitch order and
   write every sheet side through a buffered stream, with the running foot
   "Page N" centred under each page. Its stream is byte for byte the
   program's, which the benchmark checks.

   usage: print_baseline TEXT OUT */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { Lines = 53, Width = 100, MaxPages = 900, MaxRead = 255, MaxKept = 100 };

struct Page {
    unsigned char len[Lines];
    char text[Lines][MaxKept];
};

static struct Page *pages;
static int pageCount;

/* The text through a 64 KiB block buffer, a byte at a time. */
static FILE *in;
static unsigned char block[1 << 16];
static size_t blockAt, blockLen;
static int pushedBack = -1;

static int Next(void) {
    if (pushedBack >= 0) {
        int c = pushedBack;
        pushedBack = -1;
        return c;
    }
    if (blockAt == blockLen) {
        blockLen = fread(block, 1, sizeof block, in);
        blockAt = 0;
        if (blockLen == 0) return EOF;
    }
    return block[blockAt++];
}

static void Paginate(void) {
    static char raw[MaxRead], line[MaxRead * 8];
    int slot = 0, ended = 0;
    while (!ended && pageCount < MaxPages) {
        int n = 0, c;
        for (;;) {
            c = Next();
            if (c == EOF || c == 0x1A) {
                ended = 1;
                break;
            }
            if (c == '\r') {
                int d = Next();
                if (d == 0x1A || d == EOF)
                    ended = 1;
                else if (d != '\n')
                    pushedBack = d;
                break;
            }
            if (n < MaxRead) raw[n++] = (char)c;
        }
        if (!ended) {
            /* The end of the text is seen right after its last line. */
            int d = Next();
            if (d == EOF || d == 0x1A)
                ended = 1;
            else
                pushedBack = d;
        }
        int m = 0;
        for (int i = 0; i < n; ++i) {
            if (raw[i] == '\t') {
                int next = (m / 8 + 1) * 8;
                while (m < next)
                    line[m++] = ' ';
            } else {
                line[m++] = raw[i];
            }
        }
        if (m > MaxKept) m = MaxKept;
        struct Page *p = &pages[pageCount];
        char *ff = memchr(line, 0x0C, (size_t)m);
        if (ff) {
            memmove(ff, ff + 1, (size_t)(line + m - ff - 1));
            --m;
        }
        memcpy(p->text[slot], line, (size_t)m);
        p->len[slot] = (unsigned char)m;
        slot = ff ? Lines : slot + 1;
        if (slot >= Lines || ended) {
            ++pageCount;
            slot = 0;
        }
    }
}

/* Slot t (1 to Lines + 4) of page (0: blank) as printed, without padding. */
static int Slot(int page, int t, char *out) {
    if (page == 0) return 0;
    if (t >= 3 && t <= Lines + 2) {
        const struct Page *p = &pages[page - 1];
        memcpy(out, p->text[t - 3], p->len[t - 3]);
        return p->len[t - 3];
    }
    if (t == Lines + 4) {
        char head[16];
        int n = snprintf(head, sizeof head, "Page %d", page);
        int before = (Width - n) / 2;
        memset(out, ' ', (size_t)before);
        memcpy(out + before, head, (size_t)n);
        return before + n;
    }
    return 0;
}

static void PrintSide(FILE *out, int left, int right) {
    char l[256], r[256];
    fputs("\x1B\x41\x08\x0F\r\n", out);
    for (int t = 1; t <= Lines + 4; ++t) {
        int n = Slot(left, t, l);
        if (n < Width) {
            memset(l + n, ' ', (size_t)(Width - n));
            n = Width;
        }
        int m = Slot(right, t, r);
        if (t == Lines + 4 || t == 1) {
            if (m < Width) {
                memset(r + m, ' ', (size_t)(Width - m));
                m = Width;
            }
        } else {
            while (m > 0 && (unsigned char)r[m - 1] <= 0x20)
                --m;
        }
        fwrite(l, 1, (size_t)n, out);
        fwrite(r, 1, (size_t)m, out);
        fputs("\r\n", out);
    }
    fputs("\x12\x0C", out);
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    in = fopen(argv[1], "rb");
    FILE *out = fopen(argv[2], "wb");
    pages = calloc(MaxPages, sizeof *pages);
    if (!in || !out || !pages) return 1;
    static char outBuf[1 << 16];
    setvbuf(out, outBuf, _IOFBF, sizeof outBuf);
    Paginate();
    fclose(in);
    if (pageCount == 0) return fclose(out) != 0;
    int i = 1, j = pageCount, k = (4 - pageCount % 4) % 4;
    for (;;) {
        int front = i, back = 0;
        if (k > 0)
            --k;
        else
            back = j--;
        int last = j <= i;
        /* The odd page goes right, the even one left. */
        if (front & 1)
            PrintSide(out, back, front);
        else
            PrintSide(out, front, back);
        ++i;
        if (last) break;
    }
    return fclose(out) != 0;
}
