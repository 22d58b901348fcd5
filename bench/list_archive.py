"""A mailing list's archive as the list server keeps it, for the archive
benchmarks: posts in threads that name what they answer (In-Reply-To and
References), subjects tagged by the list, dates in the senders' zones, LF
lines, attachments already taken out. The same arguments always give the
same bytes. Used by mime_mailbox.py --list."""
import datetime, quopri, random

TOPICS = ('build fails on arm64', 'RX overflow at high sample rate', 'new release candidate',
          'timing drift between two boards', 'python bindings install', 'FPGA image mismatch',
          'question about gain settings', 'driver crash on resume', 'docs for the clock API',
          'firmware update bricked device', 'calibration table location', 'latency numbers')
WORDS = ('the a to of and is in that it for on with as was this be at by not are from or have '
         'sample rate board clock driver firmware buffer stream packet overflow device host '
         'release build version error log trace patch test kernel thread time gain tune '
         'https://example.org/wiki/Page www.example.com über café').split()
NAMES = ('Ann Smith', 'Bob Jones', 'José Pérez', 'Jürgen Groß', 'Mei Chen', 'Priya Natarajan',
         'Tom Baker', 'Olga Ivanova', 'Sam Lee', 'Renée Martin')
ZONES = (0, -4 * 60, 2 * 60, -7 * 60, 5 * 60 + 30, 9 * 60)


def write(count, out, seed):
    rnd = random.Random(seed)
    posts = []  # (message id, references, root subject)
    moment = datetime.datetime(2015, 1, 5, 8, 0, tzinfo=datetime.timezone.utc)

    def words(n):
        return ' '.join(rnd.choice(WORDS) for _ in range(n))

    def body(quoted):
        lines = []
        if quoted:
            lines.append(f'On {moment:%a, %d %b %Y}, {rnd.choice(NAMES)} wrote:')
            lines += ['> ' + words(rnd.randint(6, 12)) for _ in range(rnd.randint(2, 12))]
            lines.append('')
        for _ in range(rnd.randint(1, 4)):
            lines += [words(rnd.randint(7, 13)) for _ in range(rnd.randint(2, 8))]
            lines.append('')
        lines += ['_______________________________________________', 'USERS mailing list',
                  'users@lists.example.org', 'https://lists.example.org/mailman/listinfo/users']
        return '\n'.join(lines) + '\n'

    with open(out, 'w', encoding='utf-8', newline='\n') as f:
        for n in range(count):
            moment += datetime.timedelta(minutes=rnd.randint(1, 90))
            reply = bool(posts) and rnd.random() < 0.67
            if reply:
                # Most answers go to the last few threads, some to old ones.
                parent = posts[-1 - min(int(rnd.expovariate(0.05)), len(posts) - 1)]
                references = parent[1] + [parent[0]]
                subject = 'Re: [users] ' + parent[2]
                root = parent[2]
            else:
                references = []
                root = rnd.choice(TOPICS) + ' ' + words(2)
                subject = '[users] ' + root
            own = f'{n}.{rnd.getrandbits(32):08x}@mail.example.org'
            posts.append((own, references[-12:], root))
            sender = rnd.choice(NAMES)
            address = sender.split()[0].lower() + '@example.org'
            zone = datetime.timezone(datetime.timedelta(minutes=rnd.choice(ZONES)))
            local = moment.astimezone(zone)
            lines = [f'From {address} {moment:%a %b} {moment.day:2d} {moment:%H:%M:%S %Y}',
                     f'From: {sender} <{address}>', 'To: users@lists.example.org',
                     f'Subject: {subject}', f'Date: {local:%a, %d %b %Y %H:%M:%S %z}',
                     f'Message-ID: <{own}>']
            if references and rnd.random() < 0.95:  # some mailers drop them
                lines.append(f'In-Reply-To: <{references[-1]}>')
                lines.append('References: ' + '\n\t'.join(f'<{r}>' for r in references[-12:]))
            lines += ['List-Id: USERS mailing list <users.lists.example.org>', 'MIME-Version: 1.0']
            text = body(reply)
            if rnd.random() < 0.15:
                html = '<html><body>' + ''.join(f'<p>{line}</p>' for line in text.splitlines()) + \
                    '</body></html>\n'
                lines.append('Content-Type: multipart/alternative; boundary="alt"')
                content = ('--alt\nContent-Type: text/plain; charset=utf-8\n'
                           'Content-Transfer-Encoding: quoted-printable\n\n' +
                           quopri.encodestring(text.encode()).decode() +
                           '--alt\nContent-Type: text/html; charset=utf-8\n\n' + html + '--alt--\n')
            else:
                lines += ['Content-Type: text/plain; charset=utf-8',
                          'Content-Transfer-Encoding: 8bit']
                content = text
            # Lines that would read as separators are quoted, as list servers do.
            content = '\n'.join('>' + l if l.startswith('From ') else l for l in content.split('\n'))
            f.write('\n'.join(lines) + '\n\n' + content + '\n')
