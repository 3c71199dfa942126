/* The one-pass reference for `stravio convert`: a plain C program that reads a link file into a tree of
 * nodes whose strings are decoded (references resolved, Windows-1252 turned into UTF-8), then writes the tree
 * back as a link file (text encoded again, Windows-1252 bytes, CR LF) and flushes it to disk. It knows only
 * the link file's own layout and none of the editor's rules for other pages, so it is what a program that
 * does no more than that costs.
 *
 * bench_onepass IN OUT
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Turns a link file into a tree and the tree into a link file again, with the whole input held in
   memory. Read moves from tag to tag and hangs nodes on their parents with Add, while Decode gives
   each string its own allocation. Write then walks the tree recursively, and Encode and the small
   output functions gather the bytes in one static buffer. That buffer's descriptor must be open
   before Write starts, because a full buffer is flushed on the way, and a last Flush must follow
   it. Nodes and strings are never freed. */
typedef struct TNode
{
    char *Caption; /* a folder's heading; a link's title */
    /* Null for a folder whose heading has no anchor; Write tests this to choose the form of the
       heading. */
    char *URL;
    /* Null for a folder without a notes paragraph; a link has a string here, though it may be
       empty. */
    char *Notes;
    int Folder;
    /* Children form a singly linked list in file order; Last lets Add append without walking it. */
    struct TNode *First, *Last, *Next;
} TNode;

/* Entry i names U+00A0 + i, so the order must not change: eacute is entry 73, which is 0xE9 -
   0xA0. Named searches the table, and Encode indexes it. */
static const char *const Latin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

/* Windows-1252 bytes 0x80 to 0x9F; the undefined ones stand for themselves. */
static const unsigned short High[32] = {
    0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
    0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178,
};

/* Writes one code point as one to four bytes of UTF-8 and returns the place after them; the caller
   provides the room. U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. */
static char *Put(char *Out, unsigned Cp)
{
    if (Cp < 0x80)
        *Out++ = (char)Cp;
    else if (Cp < 0x800)
    {
        *Out++ = (char)(0xC0 | Cp >> 6);
        *Out++ = (char)(0x80 | (Cp & 0x3F));
    }
    else if (Cp < 0x10000)
    {
        *Out++ = (char)(0xE0 | Cp >> 12);
        *Out++ = (char)(0x80 | ((Cp >> 6) & 0x3F));
        *Out++ = (char)(0x80 | (Cp & 0x3F));
    }
    else
    {
        *Out++ = (char)(0xF0 | Cp >> 18);
        *Out++ = (char)(0x80 | ((Cp >> 12) & 0x3F));
        *Out++ = (char)(0x80 | ((Cp >> 6) & 0x3F));
        *Out++ = (char)(0x80 | (Cp & 0x3F));
    }
    return Out;
}

/* Returns the code point for a reference's name, or 0 when the name is unknown. The name ends at
   its semicolon and not at a zero byte, so the lengths are compared before the characters. */
static unsigned Named(const char *Name, size_t Length)
{
    static const struct
    {
        const char *Name;
        unsigned Cp;
    } Markup[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"OElig", 0x152}, {"oelig", 0x153}, {"Yuml", 0x178}};

    for (size_t i = 0; i < sizeof Markup / sizeof Markup[0]; ++i)
        if (strlen(Markup[i].Name) == Length && memcmp(Markup[i].Name, Name, Length) == 0)
            return Markup[i].Cp;
    for (unsigned i = 0; i < 96; ++i)
        if (strlen(Latin1[i]) == Length && memcmp(Latin1[i], Name, Length) == 0)
            return 0xA0 + i;
    return 0;
}

/* The text between From and To with its references resolved, as UTF-8 in a string of its own. */
static char *Decode(const char *From, const char *To)
{
    /* Three bytes for each input byte is the worst case: the single byte 0x80 becomes U+20AC,
       which takes three in UTF-8. The extra byte is for the terminator. */
    char *text = malloc((size_t)(To - From) * 3 + 1), *out = text;
    while (From < To)
    {
        unsigned char c = (unsigned char)*From;
        if (c == '&')
        {
            const char *end = memchr(From, ';', (size_t)(To - From));
            unsigned cp = 0;
            /* For "&#233;" this gives 233. A hexadecimal reference gives 0, as the decimal
               conversion stops at the x. */
            if (end && From[1] == '#')
                cp = (unsigned)strtoul(From + 2, NULL, 10);
            else if (end)
                cp = Named(From + 1, (size_t)(end - From - 1));
            /* With 0 the ampersand is copied as an ordinary character, so an unknown reference
               stays in the text as written. */
            if (cp)
            {
                out = Put(out, cp);
                From = end + 1;
                continue;
            }
        }
        /* Bytes from 0xA0 have the same number in Unicode, and only 0x80 to 0x9F need the table:
           0x93 is entry 19, U+201C. */
        out = c < 0x80 ? (*out = (char)c, out + 1) : Put(out, c < 0xA0 ? High[c - 0x80] : c);
        ++From;
    }
    *out = 0;
    return text;
}

static TNode *Add(TNode *Parent, int Folder)
{
    /* calloc leaves the strings and links null, which marks them as absent. */
    TNode *node = calloc(1, sizeof *node);
    node->Folder = Folder;
    if (Parent->Last)
        Parent->Last->Next = node;
    else
        Parent->First = node;
    Parent->Last = node;
    return node;
}

/* Reads the link file's tree: headings open folders, a "dl" holds a folder's children, a "dt" is a link,
 * a paragraph after a folder's list holds its notes. */
static TNode *Read(const char *Text, const char *End)
{
    TNode *top = calloc(1, sizeof *top);
    TNode *stack[4096];
    int depth = 0;
    /* parent receives new nodes, folder is a heading still waiting for its list, and closed is the
       owner of the list just ended, which may still get notes. */
    TNode *parent = top, *folder = NULL, *closed = NULL;
    for (const char *p = Text; (p = memchr(p, '<', (size_t)(End - p))) != NULL;)
    {
        if (p[1] == 'h' && p[2] >= '1' && p[2] <= '9')
        {
            const char *open = memchr(p, '>', (size_t)(End - p)) + 1;
            /* strstr needs the zero byte that main puts after the text. */
            const char *close = strstr(open, "</h");
            folder = Add(parent, 1);
            if (strncmp(open, "<a href=\"", 9) == 0)
            {
                const char *quote = memchr(open + 9, '"', (size_t)(close - open));
                folder->URL = Decode(open + 9, quote);
                /* Skips the quote and the bracket that end the anchor's tag; the 4 taken off below
                   is the length of its closing tag. */
                const char *text = quote + 2;
                folder->Caption = Decode(text, close - 4);
            }
            else
                folder->Caption = Decode(open, close);
            /* A paragraph after a new heading must not become the notes of the folder before it. */
            closed = NULL;
            p = close + 3;
        }
        else if (strncmp(p, "<dl>", 4) == 0)
        {
            /* Each list pushes the parent, even one without a heading, so that every end tag has
               its entry to pop. With A's list open and heading B read, the next list pushes A and
               makes B the parent; its end restores A. */
            stack[depth++] = parent;
            parent = folder ? folder : parent;
            folder = NULL;
            p += 4;
        }
        else if (strncmp(p, "</dl>", 5) == 0)
        {
            closed = parent;
            /* An end tag with no open list leads back to the top. */
            parent = depth > 0 ? stack[--depth] : top;
            p += 5;
        }
        else if (strncmp(p, "<dt><a href=\"", 13) == 0)
        {
            const char *url = p + 13;
            const char *quote = memchr(url, '"', (size_t)(End - url));
            const char *title = quote + 2;
            const char *anchorEnd = strstr(title, "</a>");
            /* The 7 characters skipped are the anchor's end tag and the paragraph's start tag,
               which must follow each other directly. */
            const char *notes = anchorEnd + 7;
            const char *notesEnd = strstr(notes, "</p>");
            TNode *link = Add(parent, 0);
            link->URL = Decode(url, quote);
            link->Caption = Decode(title, anchorEnd);
            link->Notes = Decode(notes, notesEnd);
            closed = NULL;
            p = notesEnd + 4;
        }
        else if (strncmp(p, "<p>", 3) == 0 && closed)
        {
            const char *notesEnd = strstr(p + 3, "</p>");
            closed->Notes = Decode(p + 3, notesEnd);
            /* Only the first paragraph after a list counts as notes; later ones are passed over. */
            closed = NULL;
            p = notesEnd + 4;
        }
        else
            ++p;
    }
    return top;
}

static char Buffer[1 << 16];
/* Bytes waiting in Buffer, from 0 to its full size. */
static size_t Filled;
static int Fd;

static void Flush(void)
{
    /* A short write counts as a failure too and ends the program. */
    if (write(Fd, Buffer, Filled) != (ssize_t)Filled)
    {
        perror("write");
        exit(1);
    }
    Filled = 0;
}

/* Flushes first when the piece does not fit, so a piece is never split. It must be no longer than
   the buffer; the callers pass only tags and references. */
static void Bytes(const char *Text, size_t Length)
{
    if (Filled + Length > sizeof Buffer)
        Flush();
    memcpy(Buffer + Filled, Text, Length);
    Filled += Length;
}

static void Literal(const char *Text)
{
    Bytes(Text, strlen(Text));
}

static void Byte(char C)
{
    if (Filled == sizeof Buffer)
        Flush();
    Buffer[Filled++] = C;
}

/* UTF-8 text back to Windows-1252 with references: in text every markup character and every letter from
 * U+00A0 has its reference; in an attribute only the markup characters do. */
static void Encode(const char *Text, int Attribute)
{
    /* Room for the longest number of 32 bits: 10 digits, three signs and the terminator make 14. */
    char reference[16];
    for (const unsigned char *p = (const unsigned char *)Text; *p;)
    {
        unsigned cp = *p++;
        if (cp >= 0xC0)
        {
            int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : 1;
            /* Keeps the lead byte's payload bits and then adds six from each following byte: C3 A9
               gives 3, then 3 << 6 | 0x29, which is 0xE9. The strings come from Put, so the
               following bytes are there. */
            cp &= 0x3F >> more;
            while (more-- > 0)
                cp = cp << 6 | (*p++ & 0x3F);
        }
        /* Each continue goes on with the next character; a quote in text leaves the switch and is
           written as it is. */
        switch (cp)
        {
        case '<':
            Literal("&lt;");
            continue;
        case '>':
            Literal("&gt;");
            continue;
        case '&':
            Literal("&amp;");
            continue;
        case '\r':
            Literal("&#13;");
            continue;
        case '\n':
            Literal("&#10;");
            continue;
        case '"':
            if (Attribute)
            {
                Literal("&quot;");
                continue;
            }
        }
        if (cp < 0x80)
            Byte((char)cp);
        else if (!Attribute && cp >= 0xA0 && cp <= 0xFF)
        {
            /* U+00E9 becomes a named reference in text, but the single byte 0xE9 in an attribute. */
            Byte('&');
            Literal(Latin1[cp - 0xA0]);
            Byte(';');
        }
        else if (cp <= 0xFF && cp >= 0xA0)
            Byte((char)cp);
        else
        {
            /* Looks the code point up backwards in High: U+20AC is entry 0 and gives byte 0x80.
               One without an entry, such as U+03A9, is written as the reference &#937; instead. */
            int byte = -1;
            for (int i = 0; i < 32; ++i)
                if (High[i] == cp)
                    byte = 0x80 + i;
            if (byte >= 0)
                Byte((char)byte);
            else
            {
                snprintf(reference, sizeof reference, "&#%u;", cp);
                Literal(reference);
            }
        }
    }
}

static void Write(const TNode *Parent, int Level)
{
    char tag[32];
    for (const TNode *node = Parent->First; node; node = node->Next)
    {
        if (node->Folder)
        {
            snprintf(tag, sizeof tag, "<h%d>", Level);
            Literal(tag);
            if (node->URL)
            {
                Literal("<a href=\"");
                Encode(node->URL, 1);
                Literal("\">");
                Encode(node->Caption, 0);
                Literal("</a>");
            }
            else
                Encode(node->Caption, 0);
            snprintf(tag, sizeof tag, "</h%d>\r\n", Level);
            Literal(tag);
            Literal("<dl>\r\n");
            /* The children stand inside the folder's list, one heading level deeper. */
            Write(node, Level + 1);
            Literal("</dl>\r\n");
            /* Notes follow the end of the list, where Read expects them. */
            if (node->Notes)
            {
                Literal("<p>");
                Encode(node->Notes, 0);
                Literal("</p>\r\n");
            }
        }
        else
        {
            Literal("<dt><a href=\"");
            Encode(node->URL, 1);
            Literal("\">");
            Encode(node->Caption, 0);
            Literal("</a><p>");
            /* The paragraph is written even when the notes are empty, because Read counts on it
               after each link. */
            Encode(node->Notes, 0);
            Literal("</p>\r\n</dt>\r\n");
        }
    }
}

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: bench_onepass IN OUT\n");
        return 2;
    }
    int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0)
    {
        perror(argv[1]);
        return 1;
    }
    char *text = malloc((size_t)st.st_size + 1);
    size_t got = 0;
    /* A read may deliver less than was asked for, so it is repeated until the file's size is
       reached or nothing more comes. */
    for (ssize_t n; got < (size_t)st.st_size && (n = read(in, text + got, (size_t)st.st_size - got)) > 0;)
        got += (size_t)n;
    text[got] = 0;
    close(in);

    TNode *tree = Read(text, text + got);

    /* Opened only after the input is in memory, so truncating it does no harm even if both names
       mean the same file. */
    Fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd < 0)
    {
        perror(argv[2]);
        return 1;
    }
    Write(tree, 1);
    /* Writes what is left in the buffer, which Write itself does not flush at its end. */
    Flush();
    fsync(Fd);
    close(Fd);
    return 0; /* the tree is left to the system, as the editor's own command-line program leaves it */
}
