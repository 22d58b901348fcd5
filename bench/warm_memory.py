#!/usr/bin/env python3
"""Touches GB gigabytes of memory once, then lets it go.

On the virtual machines these benchmarks run on, memory the guest touches
for the first time costs a fault in the host (some 13 us per 4 KB page), and
the guest hands freed memory back to the host after a while. A run that
writes more bytes then pays for fresh page cache, which makes the cost of
writing more look several times what it is on a real machine (a 3.5 MB
write: 30 to 60 ms instead of 1 to 2). Touching most of the free memory
first (minutes) makes the next measurements hold for some while.

    bench/warm_memory.py [GB]    default 16
"""
import mmap
import sys

gigabytes = int(sys.argv[1]) if len(sys.argv) > 1 else 16
maps = []
for _ in range(gigabytes):
    m = mmap.mmap(-1, 1 << 30)
    for offset in range(0, 1 << 30, 4096):
        m[offset] = 1
    maps.append(m)
print(f"touched {gigabytes} GB")
