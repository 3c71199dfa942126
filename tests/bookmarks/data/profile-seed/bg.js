// Fills the bookmark bar, other and mobile roots through the browser's own bookmark code.
async function seed() {
  const bar = "1", other = "2";
  const tools = await chrome.bookmarks.create({parentId: bar, title: "Tools & Docs"});
  await chrome.bookmarks.create({parentId: tools.id, title: "Docs <main>", url: "https://example.org/docs?a=1&b=2"});
  await chrome.bookmarks.create({parentId: tools.id, title: "日本語 ページ", url: "https://例え.jp/パス"});
  await chrome.bookmarks.create({parentId: tools.id, title: "Empty"});
  await chrome.bookmarks.create({parentId: bar, title: "Example", url: "https://example.com/"});
  await chrome.bookmarks.create({parentId: other, title: "Elsewhere", url: "https://other.example/"});
  console.log("SEEDED");
}
seed();
