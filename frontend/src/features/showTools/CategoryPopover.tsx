// "vMix Categories": switches the category tab of vMix's operator view, under the plan's own
// names for the tabs.
import { useState } from 'react';
import { useShowLocked } from '../../plan/useShowLock';
import { useI18n } from '../../i18n/I18n';
import { FireButton } from '../../ui/FireButton';
import {
  categoryButtons,
  defaultCategoryLabel,
  VMIX_CATEGORIES,
  withCategoryLabel,
  type CategoryLabels,
} from './categories';

export interface CategoryPopoverProps {
  labels: CategoryLabels | undefined;
  onLabels: (labels: Record<string, string>) => void;
  onSelect: (id: string, label: string) => void;
}

export function CategoryPopover({ labels, onLabels, onSelect }: CategoryPopoverProps) {
  const { t } = useI18n();
  // Under the show lock the categories fire; their labels (kept in the plan) stay as they are.
  const locked = useShowLocked();
  const [editingNow, setEditing] = useState(false);
  const editing = editingNow && !locked;
  // The fields keep what is typed (a trailing blank while typing "Red Team"); the header gets
  // the trimmed label.
  const [drafts, setDrafts] = useState<Record<string, string>>({});

  const edit = (id: string, text: string) => {
    setDrafts((prev) => ({ ...prev, [id]: text }));
    onLabels(withCategoryLabel(labels, id, text));
  };

  return (
    <div className="st-popover st-categories" role="dialog" data-testid="category-popover">
      <div className="st-title-row">
        <h3 className="st-title">{t('timeline.categories.title')}</h3>
        {locked ? null : (
          <button
            type="button"
            className={`st-small${editing ? ' on' : ''}`}
            data-testid="category-edit-labels"
            aria-pressed={editing}
            onClick={() => {
              setDrafts({});
              setEditing(!editing);
            }}
          >
            {t('timeline.categories.editLabels')}
          </button>
        )}
      </div>
      {editing ? (
        <div className="st-label-fields" data-testid="category-label-fields">
          {VMIX_CATEGORIES.map((category) => (
            <label
              key={category.id}
              className="st-label-field"
              style={{ borderColor: category.colour }}
            >
              <span className="st-swatch" style={{ background: category.colour }} />
              <span className="st-label-id">{category.id}</span>
              <input
                type="text"
                data-testid={`category-label-${category.id}`}
                placeholder={defaultCategoryLabel(category)}
                value={drafts[category.id] ?? labels?.[category.id] ?? ''}
                onChange={(e) => edit(category.id, e.target.value)}
              />
            </label>
          ))}
        </div>
      ) : (
        <div className="st-category-grid">
          {categoryButtons(labels).map((category) => (
            <FireButton
              key={category.id}
              className="st-category"
              data-testid={`category-${category.id}`}
              style={{ borderColor: category.colour, boxShadow: `inset 4px 0 ${category.colour}` }}
              title={category.id}
              onClick={() => onSelect(category.id, category.label)}
            >
              {category.label}
            </FireButton>
          ))}
        </div>
      )}
      <p className="st-hint">{t('timeline.categories.hint')}</p>
    </div>
  );
}
