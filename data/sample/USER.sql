-- User database of the sample installation: master tables for the table
-- reference, its groups (sysfilter) and the queries behind drop-down lists
-- and template parameters. Built into USER.db by the build; UTF-8 text.
PRAGMA encoding = 'UTF-8';
BEGIN;

CREATE TABLE "材料" (コード TEXT PRIMARY KEY, 区分 TEXT, 品名 TEXT, 規格 TEXT, 単位 TEXT, 単価 INTEGER);
INSERT INTO "材料" VALUES ('M-101', '床', 'タイルカーペット', '500×500 ループパイル', '㎡', 4200);
INSERT INTO "材料" VALUES ('M-102', '床', 'ビニル床タイル', 'Pタイル 2mm', '㎡', 2800);
INSERT INTO "材料" VALUES ('M-103', '床', 'フリーアクセスフロア', 'OAフロア H=100', '㎡', 8600);
INSERT INTO "材料" VALUES ('M-104', '床', 'ビニル幅木', 'H=60', 'm', 650);
INSERT INTO "材料" VALUES ('M-201', '壁', '石膏ボード', '12.5mm 準不燃', '枚', 980);
INSERT INTO "材料" VALUES ('M-202', '壁', '軽量鉄骨下地', 'LGS 65形 @455', '㎡', 2300);
INSERT INTO "材料" VALUES ('M-203', '壁', 'ビニルクロス', '量産品 防火', '㎡', 1100);
INSERT INTO "材料" VALUES ('M-204', '壁', 'グラスウール', '24K 50mm', '㎡', 720);
INSERT INTO "材料" VALUES ('M-301', '天井', '岩綿吸音板', '9mm トラバーチン', '㎡', 1850);
INSERT INTO "材料" VALUES ('M-302', '天井', '天井下地', 'LGS 19形 @300', '㎡', 2100);

CREATE TABLE "労務" (コード TEXT PRIMARY KEY, 区分 TEXT, 品名 TEXT, 規格 TEXT, 単位 TEXT, 単価 INTEGER);
INSERT INTO "労務" VALUES ('L-01', '床', '床仕上工', '普通作業', '人工', 24500);
INSERT INTO "労務" VALUES ('L-02', '壁', '内装工', 'ボード張り', '人工', 26000);
INSERT INTO "労務" VALUES ('L-03', '壁', 'クロス工', 'クロス張り', '人工', 25000);
INSERT INTO "労務" VALUES ('L-04', '天井', '軽天工', '天井下地', '人工', 26500);
INSERT INTO "労務" VALUES ('L-05', '共通', '普通作業員', '搬入・清掃', '人工', 19800);

CREATE TABLE "機械経費" (コード TEXT PRIMARY KEY, 区分 TEXT, 品名 TEXT, 規格 TEXT, 単位 TEXT, 単価 INTEGER);
INSERT INTO "機械経費" VALUES ('K-01', '共通', '高所作業車', '8m 1日', '台', 18000);
INSERT INTO "機械経費" VALUES ('K-02', '共通', 'ローリングタワー', 'H=4m 1日', '台', 3500);
INSERT INTO "機械経費" VALUES ('K-03', '共通', '産業廃棄物処分', '2t車', '台', 45000);
INSERT INTO "機械経費" VALUES ('K-04', '共通', '養生材', '床養生シート', '㎡', 320);

-- Units offered by the 単位 column (its reference is a query text).
CREATE TABLE 単位 (順序 INTEGER, 単位 TEXT);
INSERT INTO 単位 VALUES (1, '式');
INSERT INTO 単位 VALUES (2, '㎡');
INSERT INTO 単位 VALUES (3, 'm');
INSERT INTO 単位 VALUES (4, '枚');
INSERT INTO 単位 VALUES (5, '箇所');
INSERT INTO 単位 VALUES (6, '本');
INSERT INTO 単位 VALUES (7, '台');
INSERT INTO 単位 VALUES (8, '人工');
INSERT INTO 単位 VALUES (9, 'kg');
INSERT INTO 単位 VALUES (10, 't');

-- Work categories: the drop-down list of the 区分 column (reference 区分一覧).
CREATE TABLE 区分表 (順序 INTEGER, 区分 TEXT);
INSERT INTO 区分表 VALUES (1, '床');
INSERT INTO 区分表 VALUES (2, '壁');
INSERT INTO 区分表 VALUES (3, '天井');
INSERT INTO 区分表 VALUES (4, '建具');
INSERT INTO 区分表 VALUES (5, '共通');
INSERT INTO 区分表 VALUES (6, '諸経費');
CREATE VIEW 区分一覧 AS SELECT 区分 FROM 区分表 ORDER BY 順序;

-- Terms of payment: the drop-down list of the summary field 支払条件.
CREATE TABLE 支払条件表 (順序 INTEGER, 条件 TEXT);
INSERT INTO 支払条件表 VALUES (1, '月末締め翌月末現金払い');
INSERT INTO 支払条件表 VALUES (2, '出来高払い（毎月）');
INSERT INTO 支払条件表 VALUES (3, '完成時一括払い');
INSERT INTO 支払条件表 VALUES (4, '手形 90日');
CREATE VIEW 支払条件 AS SELECT 条件 FROM 支払条件表 ORDER BY 順序;

-- Tax rates offered by the template parameter :税率 of the 消費税 total row.
CREATE TABLE 税率表 (順序 INTEGER, 率 TEXT, 説明 TEXT);
INSERT INTO 税率表 VALUES (1, '10', '標準税率');
INSERT INTO 税率表 VALUES (2, '8', '軽減税率');
CREATE VIEW 税率 AS SELECT 率 FROM 税率表 ORDER BY 順序;

-- Reference groups of the table reference window. Group 1 is the top node.
CREATE TABLE sysfilter (id INTEGER PRIMARY KEY, parent INTEGER, "row" INTEGER, groupname TEXT, fieldname TEXT, value TEXT, querystring TEXT);
INSERT INTO sysfilter VALUES (1, 0, 1, 'マスター', NULL, NULL, NULL);
INSERT INTO sysfilter VALUES (2, 1, 1, '材料', NULL, NULL, '材料');
INSERT INTO sysfilter VALUES (3, 2, 1, '床材', '区分', '床', '材料');
INSERT INTO sysfilter VALUES (4, 2, 2, '壁材', '区分', '壁', '材料');
INSERT INTO sysfilter VALUES (5, 2, 3, '天井材', '区分', '天井', '材料');
INSERT INTO sysfilter VALUES (6, 1, 2, '労務', NULL, NULL, '労務');
INSERT INTO sysfilter VALUES (7, 1, 3, '機械経費', NULL, NULL, 'SELECT * FROM 機械経費 ORDER BY コード');
COMMIT;
