// The demo's sample library, stored once into the empty throw-away library.
for (let i = 0; i < 100 && !window.__lumeo; i++) await new Promise((r) => setTimeout(r, 100));
if (!window.__lumeo) return 'the Workspace did not start';
if ((await window.__lumeo.countPapers()) > 0) return 'kept';
const now = Date.now();
await window.__lumeo.bulkUpsertPapers([
    { id: 'S2-demo1', title: 'Attention Is All You Need', author: 'Ashish Vaswani, Noam Shazeer', year: 2017, venue: 'NeurIPS', citations: 90000, doi: '10.48550/arXiv.1706.03762', abstract: 'The dominant sequence transduction models are based on recurrent or convolutional networks.', source: 'Semantic Scholar', status: 'analyzed', tags: 'transformers, nlp', notes: '<p>Foundation of [[self-attention]].</p>', timestamp: now - 1000 },
    { id: 'S2-demo2', title: 'BERT: Pre-training of Deep Bidirectional Transformers', author: 'Jacob Devlin, Ming-Wei Chang', year: 2019, venue: 'NAACL', citations: 70000, abstract: 'We introduce a new language representation model called BERT.', source: 'Semantic Scholar', status: 'reading', tags: 'transformers', notes: '<p>Builds on [[self-attention]] and [[Attention Is All You Need]].</p>', timestamp: now - 2000 },
    { id: 'CR-10.1000/demo3', title: 'Graph Theory and Its Applications', author: 'Jonathan Gross', year: 2005, venue: 'CRC Press', citations: 1200, source: 'Crossref', status: 'toread', tags: 'graphs', notes: '', timestamp: now - 3000 },
    { id: 'SIM-demo4', title: 'یادگیری عمیق برای پردازش زبان فارسی', author: 'مریم محمدی', year: 1401, venue: 'SID', abstract: 'پژوهشی درباره مدل‌های زبانی برای متن فارسی.', source: 'Vodevov', status: 'toread', tags: 'فارسی, nlp', notes: '<p>[[self-attention]] در زبان فارسی</p>', timestamp: now - 4000 },
    { id: 'S2-demo5', title: 'A Survey of Systematic Review Automation', author: 'Guy Tsafnat', year: 2014, venue: 'Systematic Reviews', citations: 400, source: 'Semantic Scholar', status: 'discarded', tags: 'excluded: wrong population', notes: '', timestamp: now - 5000 },
]);
return 'seeded';
