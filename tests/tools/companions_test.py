#!/usr/bin/python3
"""The .eml and PDF files beside the message files, checked with other
programs' readers: Python's email package and poppler's tools.

    companions_test.py PARLUNE_EXTRACT CORPUS_DIR DATA_DIR

.eml: every mailbox of the corpus and the fixture mailboxes, split here by
the mboxrd rules; each .eml parses to the headers and parts (sha256 of the
decoded bytes) of one message of the mailbox, and together they are the
mailbox's messages. PDF: the fixture mailbox in several scripts with inline
images: metadata, paper by LC_PAPER, page numbers, text and images (a GIF's
pixels read back), and the manifest's row for each PDF.
"""
import collections, csv, email, email.policy, glob, hashlib, os, re, subprocess, sys, tempfile

extract, corpus, data = sys.argv[1:4]
failures = []
env = dict(os.environ, ASAN_OPTIONS='detect_leaks=0')


def check(condition, text):
    if not condition:
        failures.append(text)
        print('FAIL:', text)


def run(out, mailbox, *options, extra_env=None, manifest=None):
    args = [extract, '-d', out]
    for option in options:
        args += ['-o', option]
    if manifest:
        args += ['--manifest', manifest]
    subprocess.run(args + [mailbox], check=True, stdout=subprocess.DEVNULL,
                   env=dict(env, **(extra_env or {})))


# A Unix separator line: "From ", the sender, and the date as asctime writes it.
SEPARATOR = re.compile(rb'From \S+ +[A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]?\d \d?\d:\d\d(:\d\d)? '
                       rb'(\S+ )?\d{4}\s*$')


def mboxrd_messages(raw):
    """A mailbox's messages as their own bytes: split at the separator lines,
    the blank line before a separator dropped, quoted "From " lines unquoted.
    Lines before the first separator are a message of their own."""
    messages, current, separators = [], [], 0
    for line in raw.splitlines(keepends=True):
        if SEPARATOR.match(line):
            # What stands before the first separator line belongs to no message.
            if separators:
                messages.append(current)
            separators += 1
            current = []
            continue
        if re.match(rb'>+From ', line):
            line = line[1:]
        current.append(line)
    if current or separators:
        messages.append(current)
    result = []
    for lines in messages[:-1]:
        if lines and lines[-1] in (b'\n', b'\r\n', b'\r'):
            lines = lines[:-1]
        result.append(b''.join(lines))
    if messages:
        result.append(b''.join(messages[-1]))
    return result


def fingerprint(raw):
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    headers = tuple((name, str(value)) for name, value in message.items())
    parts = tuple((part.get_content_type(),
                   hashlib.sha256(part.get_payload(decode=True) or b'').hexdigest())
                  for part in message.walk() if not part.is_multipart())
    return headers, parts


def check_eml(mailbox):
    raw = open(mailbox, 'rb').read()
    with tempfile.TemporaryDirectory() as out:
        # The Unix rule splits where mboxrd does: at every "From " line.
        run(out, mailbox, 'writeeml=1', 'unixfrom=1')
        emls = sorted(glob.glob(os.path.join(out, '*.eml')))
        written = [open(path, 'rb').read() for path in emls]
    own = mboxrd_messages(raw)
    name = os.path.basename(mailbox)
    check(len(written) == len(own), '%s: %d .eml files for %d messages' % (name, len(written), len(own)))
    check(collections.Counter(written) == collections.Counter(own),
          '%s: the .eml files are not the messages\' own bytes' % name)
    check(collections.Counter(map(fingerprint, written)) == collections.Counter(map(fingerprint, own)),
          '%s: the .eml files parse to other headers or parts' % name)
    for body in written:
        check(not SEPARATOR.match(body), '%s: an .eml begins with a separator line' % name)


def pdftotext(path):
    return subprocess.run(['pdftotext', '-enc', 'UTF-8', path, '-'], check=True,
                          capture_output=True).stdout.decode()


def pdfinfo(path):
    text = subprocess.run(['pdfinfo', '-isodates', path], check=True, capture_output=True).stdout.decode()
    return dict(re.findall(r'^([^:]+):\s*(.*)$', text, re.M))


def words(text):
    return re.findall(r'\w+', text)


def arabic_letters(text):
    # poppler gives shaped Arabic back in visual order: letters are compared, not words
    return collections.Counter(c for c in text if '\u0621' <= c <= '\u064a' and c not in 'اأإآ')


def share_found(expected, found):
    need = collections.Counter(expected)
    have = collections.Counter(found)
    total = sum(need.values())
    return sum(min(n, have[w]) for w, n in need.items()) / total if total else 1.0


def read_ppm(path):
    """Width, height, channels and pixel bytes of a binary PPM (P6), PGM (P5)
    or PBM (P4: a bitmap, read as grey 0 for black and 255 for white)."""
    raw = open(path, 'rb').read()
    if raw.startswith(b'P4'):
        width, height, bits = re.match(rb'P4\s+(\d+)\s+(\d+)\s(.*)', raw, re.S).groups()
        width, height = int(width), int(height)
        row = (width + 7) // 8
        return width, height, 1, bytes(0 if bits[y * row + x // 8] >> (7 - x % 8) & 1 else 255
                                       for y in range(height) for x in range(width))
    kind, width, height, pixels = re.match(rb'(P[56])\s+(\d+)\s+(\d+)\s+255\s(.*)', raw, re.S).groups()
    return int(width), int(height), 3 if kind == b'P6' else 1, pixels


def check_gif(pdf, title):
    """The GIF's pixels in the PDF: its colours where it is opaque, its white
    transparent (the soft mask 0 there, 255 elsewhere)."""
    width, height, _, source = read_ppm(os.path.join(data, 'companions', 'pattern.ppm'))
    with tempfile.TemporaryDirectory() as images:
        subprocess.run(['pdfimages', pdf, os.path.join(images, 'i')], check=True)
        found = [read_ppm(path) for path in sorted(glob.glob(os.path.join(images, 'i-*')))]
    colour = [p for w, h, c, p in found if (w, h, c) == (width, height, 3)]
    mask = [p for w, h, c, p in found if (w, h, c) == (width, height, 1)]
    check(len(colour) == 1 and len(mask) == 1, '%s: the GIF and its mask are not in the PDF' % title)
    if len(colour) != 1 or len(mask) != 1:
        return
    for i in range(width * height):
        pixel = source[3 * i:3 * i + 3]
        opaque = pixel != b'\xff\xff\xff'
        if mask[0][i] != (255 if opaque else 0) or (opaque and colour[0][3 * i:3 * i + 3] != pixel):
            check(False, '%s: GIF pixel %d is %r, mask %d, for %r' %
                  (title, i, colour[0][3 * i:3 * i + 3], mask[0][i], pixel))
            return


def check_right_to_left(pdf, title):
    """A line without letters after Arabic lines is right to left as they
    are: it ends at the right margin."""
    page = subprocess.run(['pdftotext', '-bbox', '-f', '1', '-l', '1', pdf, '-'], check=True,
                          capture_output=True).stdout.decode()
    width = float(re.search(r'<page width="([\d.]+)"', page).group(1))
    words = re.findall(r'yMin="([\d.]+)" xMax="([\d.]+)" [^>]*>([^<]*)<', page)
    line = [y for y, _, word in words if word == '6789']
    ends = [float(x) for y, x, _ in words if y in line]
    check(len(line) == 1 and max(ends) > width - 60,
          '%s: the phone number\'s line ends at %r of %r' % (title, ends, width))


def check_manifest(manifest, mailbox, out):
    """A row for each PDF after its message file's, with the message's offset."""
    raw = open(mailbox, 'rb').read()
    rows = list(csv.reader(open(manifest, newline='', encoding='utf-8')))[1:]
    pdf_rows = [row for row in rows if row[2].endswith('.pdf')]
    check(sorted(row[2] for row in pdf_rows) == sorted(glob.glob(os.path.join(out, '*.pdf'))),
          'manifest: PDF rows %r' % [row[2] for row in pdf_rows])
    for before, row in zip(rows, rows[1:]):
        if row[2].endswith('.pdf'):
            check(before[2] == row[2][:-4] + '.txt' and before[:2] == row[:2] and before[3:6] == row[3:6],
                  'manifest: %r does not follow its message file\'s row %r' % (row, before))
            check(row[6] == '0', 'manifest: %r counts attachment files' % row)
            check(raw[int(row[1]):int(row[1]) + 5] == b'From ', 'manifest: offset of %r' % row)


def check_pdfs():
    mailbox = os.path.join(data, 'companions', 'scripts.mbx')
    expected = {  # subject: author, date, least pages, images
        'Grüße aus Köln': ('Jurgen Muller', '1996-03-05T10:20:01', 1, 0),
        '来週の会議': ('山田 太郎', '1996-03-06T09:15:30', 3, 0),
        'الاجتماع السنوي': ('Layla', '1996-03-07T18:45:00', 1, 3),
    }
    with tempfile.TemporaryDirectory() as out, tempfile.TemporaryDirectory() as lists:
        manifest = os.path.join(lists, 'run.csv')
        run(out, mailbox, 'writepdf=1', 'decodemime=1', extra_env={'LC_ALL': 'C.UTF-8'},
            manifest=manifest)
        check_manifest(manifest, mailbox, out)
        pdfs = sorted(glob.glob(os.path.join(out, '*.pdf')))
        check(len(pdfs) == 3, 'scripts.mbx: %d PDF files' % len(pdfs))
        seen = set()
        for pdf in pdfs:
            info = pdfinfo(pdf)
            title = info.get('Title', '')
            seen.add(title)
            check(title in expected, '%s: title %r' % (pdf, title))
            if title not in expected:
                continue
            author, date, pages, images = expected[title]
            check(info.get('Author') == author, '%s: author %r' % (title, info.get('Author')))
            check(info.get('CreationDate', '').startswith(date), '%s: date %r' % (title, info.get('CreationDate')))
            check(int(info.get('Pages', 0)) >= pages, '%s: %s pages' % (title, info.get('Pages')))
            check('(A4)' in info.get('Page size', ''), '%s: paper %r' % (title, info.get('Page size')))
            text = pdftotext(pdf)
            message_text = open(pdf[:-4] + '.txt', encoding='utf-8').read()
            if 'Layla' in author:
                share = share_found(arabic_letters(message_text), arabic_letters(text))
            else:
                share = share_found(words(message_text), words(text))
            check(share >= 0.95, '%s: %.0f %% of the text found in the PDF' % (title, share * 100))
            numbers = re.findall(r'^(\d+)$', text, re.M)
            check(numbers[-int(info['Pages']):] == [str(n) for n in range(1, int(info['Pages']) + 1)],
                  '%s: page numbers %r' % (title, numbers))
            listed = [row for row in subprocess.run(['pdfimages', '-list', pdf], check=True,
                                                    capture_output=True).stdout.decode().splitlines()[2:]
                      if row.split()[2] == 'image']  # not the soft masks
            check(len(listed) == images, '%s: %d images' % (title, len(listed)))
            if images:
                check(any(' jpeg ' in row for row in listed), '%s: the JPEG is not embedded as such' % title)
                check_gif(pdf, title)
                check_right_to_left(pdf, title)
        check(seen == set(expected), 'titles %r' % seen)
    # Letter where the locale's paper is 216 mm wide; needs the en_US locale data.
    with tempfile.TemporaryDirectory() as locales, tempfile.TemporaryDirectory() as out:
        made = subprocess.run(['localedef', '-i', 'en_US', '-f', 'UTF-8',
                               os.path.join(locales, 'en_US.UTF-8')], capture_output=True)
        if made.returncode not in (0, 1) or not os.path.isdir(os.path.join(locales, 'en_US.UTF-8')):
            print('skipped: no en_US locale source for the Letter case')
            return
        run(out, mailbox, 'writepdf=1',
            extra_env={'LOCPATH': locales, 'LC_PAPER': 'en_US.UTF-8', 'LC_ALL': ''})
        for pdf in glob.glob(os.path.join(out, '*.pdf')):
            check('(letter)' in pdfinfo(pdf).get('Page size', ''), '%s: not Letter' % pdf)


mailboxes = sorted(glob.glob(os.path.join(corpus, '*.mbx')) + glob.glob(os.path.join(corpus, '*.mbox')))
mailboxes += [os.path.join(data, 'companions', name) for name in ('scripts.mbx', 'scripts-crlf.mbx')]
for mailbox in mailboxes:
    check_eml(mailbox)
check_pdfs()
print('%d failure(s)' % len(failures))
sys.exit(1 if failures else 0)
