// An ESLint rule that refuses imports into folders a file may not reach. A path counts by the
// folder of the web tree it resolves to, so "./../../components/x" and "../lib/../components/x"
// count as components/ just as "@/components/x" does; dynamic import(), require() and type-only
// import() count as imports too.
import path from 'node:path';

// The fixed text a specifier starts with: a string, or a template literal up to its first
// substitution (import(`@/components/${name}`) still names its folder).
function specifierText(node) {
  if (!node) return null;
  if (node.type === 'Literal' && typeof node.value === 'string') return node.value;
  if (node.type === 'TemplateLiteral') return node.quasis[0].value.cooked ?? null;
  return null;
}

// The top folder of the web tree a specifier lands in, or null for a package.
function folderOf(specifier, filename, root) {
  let target;
  if (specifier.startsWith('@/')) target = path.join(root, specifier.slice(2));
  else if (specifier.startsWith('.')) target = path.resolve(path.dirname(filename), specifier);
  else return null;
  const relative = path.relative(root, target);
  if (relative === '' || relative.startsWith('..') || path.isAbsolute(relative)) return null;
  return relative.split(path.sep)[0];
}

export const layerImports = {
  meta: {
    type: 'problem',
    docs: { description: 'Refuses imports that reach a folder of the web tree this file may not import.' },
    schema: [
      {
        type: 'object',
        properties: {
          root: { type: 'string' },
          refused: { type: 'object', additionalProperties: { type: 'string' } },
        },
        required: ['root', 'refused'],
        additionalProperties: false,
      },
    ],
  },
  create(context) {
    const [{ root, refused }] = context.options;
    const check = (source) => {
      const specifier = specifierText(source);
      if (specifier === null) return;
      const folder = folderOf(specifier, context.filename, root);
      if (folder !== null && Object.hasOwn(refused, folder)) {
        context.report({ node: source, message: `'${specifier}' reaches ${folder}/. ${refused[folder]}` });
      }
    };
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
      TSImportType: (node) => check(node.argument?.type === 'TSLiteralType' ? node.argument.literal : node.source ?? node.argument),
      CallExpression: (node) => {
        if (node.callee.type === 'Identifier' && node.callee.name === 'require') check(node.arguments[0]);
      },
    };
  },
};
